/*
 * Reads a GDI bitmap back into plain 24-bit rows: GetObjectW gives the size, the buffer is laid
 * out from it, and GetDIBits converts the pixels in the row order asked for. Reading leaves the
 * handle alive; FreeBitmap ends it.
 */
#include <windows.h>

#include "os/bitmap.h"
#include "screen_dc.h"

namespace os {

namespace {
HBITMAP Gdi(Bitmap bitmap) { return static_cast<HBITMAP>(bitmap); }
}  // namespace

std::optional<BgrRows> ReadBitmap(Bitmap bitmap, bool bottomUp) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(Gdi(bitmap), sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return std::nullopt;
    }
    BgrRows rows;
    rows.width = info.bmWidth;
    rows.height = info.bmHeight;
    rows.stride = BgrStride(rows.width);
    rows.bottomUp = bottomUp;
    // GDI pads each 24-bit row to a multiple of 4 bytes (3 pixels take 12, not 9); the stride must
    // agree, or GetDIBits would write past the buffer.
    rows.bytes.assign(static_cast<std::size_t>(rows.stride) * static_cast<std::size_t>(rows.height), 0);

    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = rows.width;
    request.bmiHeader.biHeight = bottomUp ? rows.height : -rows.height;  // negative: top row first
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 24;
    request.bmiHeader.biCompression = BI_RGB;
    ScreenDc screen;
    // Fewer rows than asked for count as failure, so a half-filled image is not returned.
    if (!screen.Get() || GetDIBits(screen.Get(), Gdi(bitmap), 0, static_cast<UINT>(rows.height), rows.bytes.data(),
                                   &request, DIB_RGB_COLORS) != rows.height) {
        return std::nullopt;
    }
    return rows;
}

bool FreeBitmap(Bitmap bitmap) { return bitmap && DeleteObject(Gdi(bitmap)) != 0; }

}  // namespace os
