/*
 * Turns a platform bitmap into RGB pixels that tests can compare. Each ViewBitmap gets the size,
 * stride and pixel rows by its platform's own means, returns nullopt when it cannot, and leaves
 * the conversion to ViewOf. The pixels are copied, so a view stays usable after DeleteBitmap.
 */
#include "bitmap_view.h"

#include <cstdint>

#ifdef _WIN32
#include "os/bitmap.h"
#else
#include "el/el_bitmap.h"
#endif

namespace {

BitmapView ViewOf(int width, int height, int stride, const unsigned char* topRow) {
    BitmapView view;
    view.width = width;
    view.height = height;
    for (int y = 0; y < height; ++y) {
        // Stepping by stride rather than 3 * width skips the padding at the end of a row.
        const unsigned char* row = topRow + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            view.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    return view;
}

}  // namespace

#ifdef _WIN32

// A GDI bitmap: the system's, so the layer reads it here as well as in el.
std::optional<BitmapView> ViewBitmap(void* bitmap) {
    const std::optional<os::BgrRows> rows = os::ReadBitmap(bitmap, false);
    if (!rows) {
        return std::nullopt;
    }
    return ViewOf(rows->width, rows->height, rows->stride, rows->bytes.data());
}

bool DeleteBitmap(void* bitmap) { return os::FreeBitmap(bitmap); }

#else

// A handle of el's own table, reached through el's exports.
std::optional<BitmapView> ViewBitmap(void* bitmap) {
    const int handle = static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap));
    int width = 0, height = 0, stride = 0;
    const unsigned char* bits = elBitmapBits(handle);
    // Both calls must succeed before ViewOf runs, as it reads through bits unchecked.
    if (elBitmapInfo(handle, &width, &height, &stride) != 0 || !bits) {
        return std::nullopt;
    }
    return ViewOf(width, height, stride, bits);
}

bool DeleteBitmap(void* bitmap) {
    return elDeleteBitmap(static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap))) == 0;
}

#endif
