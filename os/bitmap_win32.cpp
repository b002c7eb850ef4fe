/*
 * Makes a GDI bitmap in the screen's format from 24-bit rows, which GDI expects padded to 4 bytes.
 */
#include <windows.h>

#include "os/bitmap.h"
#include "screen_dc.h"

namespace os {

Bitmap MakeBitmap(BgrRows rows) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rows.width;
    info.bmiHeader.biHeight = rows.bottomUp ? rows.height : -rows.height;  // negative: top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    ScreenDc screen;
    if (!screen.Get()) {
        return nullptr;
    }
    // CBM_INIT copies the pixels in during the call, so rows may go afterwards; null comes back on
    // failure.
    return CreateDIBitmap(screen.Get(), &info.bmiHeader, CBM_INIT, rows.bytes.data(), &info, DIB_RGB_COLORS);
}

}  // namespace os
