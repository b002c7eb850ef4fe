#include "bgr_rows.h"

#include <cstddef>

namespace el {

BgrRows ToBgrRows(const Image& image) {
    BgrRows rows;
    rows.width = image.width;
    rows.height = image.height;
    rows.stride = (image.width * 3 + 3) & ~3;
    rows.bytes.assign(static_cast<std::size_t>(rows.stride) * image.height, 0);
    const unsigned char* src = image.rgb.get();
    for (int y = 0; y < image.height; ++y) {
        unsigned char* dst = rows.bytes.data() + static_cast<std::size_t>(y) * rows.stride;
        for (int x = 0; x < image.width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return rows;
}

}  // namespace el
