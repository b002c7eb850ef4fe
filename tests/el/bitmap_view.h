// Reads back a bitmap from elCreateDDB through the platform's own means:
// GDI through the layer (os/bitmap.h) on Windows, el_bitmap.h elsewhere.
#ifndef EL_TEST_BITMAP_VIEW_H
#define EL_TEST_BITMAP_VIEW_H

#include <optional>
#include <vector>

#include "image_files.h"

struct BitmapView {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<BitmapView> ViewBitmap(void* bitmap);

// DeleteObject or elDeleteBitmap; true when the bitmap was live.
bool DeleteBitmap(void* bitmap);

#endif
