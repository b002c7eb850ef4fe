/*
 * Takes over a GDI bitmap by its number, deleting it even when the read fails; GDI handles work
 * across the binaries of a process, so BitmapCalls is not needed.
 */
#include <windows.h>

#include <cstdint>

#include "os/bitmap.h"

namespace os {

std::optional<BgrRows> TakeBitmap(int bitmap, bool bottomUp, const BitmapCalls&) {
    if (bitmap == 0) return std::nullopt;
    Bitmap handle = reinterpret_cast<Bitmap>(static_cast<std::intptr_t>(bitmap));
    std::optional<BgrRows> rows = ReadBitmap(handle, bottomUp);
    FreeBitmap(handle);
    return rows;
}

}  // namespace os
