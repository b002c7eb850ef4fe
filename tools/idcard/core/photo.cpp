// The photo handle recogn hands out, read into pixels by the layer. On
// Windows it is a GDI bitmap, which the layer reads itself; elsewhere el
// keeps it in el's own table, which only el's exports reach (os/bitmap.h
// says why), so the tool hands the layer those exports. Picking them is
// all that depends on the system here.
#include "idcard/photo.h"

#include <utility>

#include "os/bitmap.h"

#ifndef _WIN32
#include "el/el_bitmap.h"
#endif

namespace idcard {
namespace {

#ifdef _WIN32
constexpr os::BitmapCalls kElBitmapCalls{};
#else
constexpr os::BitmapCalls kElBitmapCalls{elBitmapInfo, elBitmapBits, elDeleteBitmap};
#endif

}  // namespace

std::optional<Bitmap24> TakePhotoBitmap(int handle) {
    std::optional<os::BgrRows> rows = os::TakeBitmap(handle, true, kElBitmapCalls);
    if (!rows) return std::nullopt;
    Bitmap24 bitmap;
    bitmap.width = rows->width;
    bitmap.height = rows->height;
    bitmap.rows = std::move(rows->bytes);
    return bitmap;
}

}  // namespace idcard
