/*
 * Turns an image's rows upside down in place, so either row order can be had without a second
 * buffer.
 */
#include <algorithm>
#include <cstddef>

#include "os/bitmap.h"

namespace os {

void SetRowOrder(BgrRows& rows, bool bottomUp) {
    if (rows.bottomUp == bottomUp) return;
    const std::size_t stride = static_cast<std::size_t>(rows.stride);
    const std::size_t height = static_cast<std::size_t>(rows.height);
    // bottom is one past the row to swap: with height 3, rows 0 and 2 trade places, then top 1 and
    // bottom 2 end the loop and the middle row stays.
    for (std::size_t top = 0, bottom = height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(rows.bytes.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         rows.bytes.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         rows.bytes.begin() + static_cast<std::ptrdiff_t>((bottom - 1) * stride));
    }
    rows.bottomUp = bottomUp;
}

}  // namespace os
