// Photo bitmaps on Windows: an HBITMAP, read back with GetDIBits as a
// bottom-up 24-bit DIB, which is the BMP file's own pixel layout.
#include <windows.h>

#include <cstdint>

#include "idcard/system/bitmap.h"

namespace idcard {
namespace {

struct BitmapOwner {
    HBITMAP handle;
    ~BitmapOwner() { DeleteObject(handle); }
};

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc) ReleaseDC(nullptr, dc);
    }
};

}  // namespace

std::optional<Bitmap24> TakePhotoBitmap(int handle) {
    if (handle == 0) return std::nullopt;
    BitmapOwner owner{reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(handle))};
    BITMAP info{};
    if (!GetObjectW(owner.handle, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        return std::nullopt;
    }
    Bitmap24 bitmap;
    bitmap.width = info.bmWidth;
    bitmap.height = info.bmHeight;
    bitmap.rows.assign(bitmap.Stride() * static_cast<std::size_t>(bitmap.height), 0);

    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = bitmap.width;
    request.bmiHeader.biHeight = bitmap.height;  // positive: bottom row first
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 24;
    request.bmiHeader.biCompression = BI_RGB;
    ScreenDc screen;
    if (!screen.dc || GetDIBits(screen.dc, owner.handle, 0, static_cast<UINT>(bitmap.height), bitmap.rows.data(),
                                &request, DIB_RGB_COLORS) != bitmap.height) {
        return std::nullopt;
    }
    return bitmap;
}

}  // namespace idcard
