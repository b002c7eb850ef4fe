// What a host may rely on in any bitmap el hands out: dimensions within
// el's limits, rows padded to four bytes, and every byte of it readable.
#ifndef FUZZ_BITMAP_CHECK_H
#define FUZZ_BITMAP_CHECK_H

#include <cstddef>

#include "check.h"
#include "el/el_bitmap.h"

namespace fuzz {

inline void CheckBitmapReadable(int bitmap) {
    constexpr int kMaxSide = 4096;
    int width = 0, height = 0, stride = 0;
    FUZZ_CHECK(elBitmapInfo(bitmap, &width, &height, &stride) == 0);
    FUZZ_CHECK(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide);
    FUZZ_CHECK(stride == (width * 3 + 3) / 4 * 4);
    const unsigned char* bits = elBitmapBits(bitmap);
    FUZZ_CHECK(bits != nullptr);
    // All of it, row padding included, is the host's to read.
    volatile unsigned sum = 0;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < bytes; ++i) sum = sum + bits[i];
}

}  // namespace fuzz

#endif
