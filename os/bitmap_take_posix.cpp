/*
 * Takes over a bitmap that another binary made: the rows are copied out through that binary's own
 * functions, which also free the handle, since its number means nothing in this binary's table.
 */
#include <cstring>

#include "os/bitmap.h"

namespace os {

namespace {
// Frees the handle on every path.
struct Taken {
    int bitmap;
    const BitmapCalls& calls;
    ~Taken() {
        if (calls.free) calls.free(bitmap);
    }
};
}  // namespace

std::optional<BgrRows> TakeBitmap(int bitmap, bool bottomUp, const BitmapCalls& calls) {
    if (bitmap == 0 || !calls.info || !calls.bits) return std::nullopt;
    Taken owner{bitmap, calls};
    BgrRows rows;
    int stride = 0;
    if (calls.info(bitmap, &rows.width, &rows.height, &stride) != 0 || rows.width <= 0 || rows.height <= 0 ||
        stride < BgrStride(rows.width)) {
        return std::nullopt;
    }
    // This points into the other binary's memory, so the rows must be copied before owner's
    // destructor frees the bitmap.
    const unsigned char* top = calls.bits(bitmap);
    if (!top) return std::nullopt;
    // The other binary's rows (top row first) repacked to this layer's stride.
    rows.stride = BgrStride(rows.width);
    rows.bytes.assign(static_cast<std::size_t>(rows.stride) * static_cast<std::size_t>(rows.height), 0);
    // The two strides may differ. At width 5, each pass copies 15 bytes and leaves the row's
    // padding at the zeros from assign.
    for (int y = 0; y < rows.height; ++y) {
        std::memcpy(&rows.bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.stride)],
                    top + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(rows.width) * 3);
    }
    SetRowOrder(rows, bottomUp);
    return rows;
}

}  // namespace os
