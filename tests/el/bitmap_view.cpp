#include "bitmap_view.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include "el/el_bitmap.h"
#endif

#ifdef _WIN32

std::optional<BitmapView> viewBitmap(void* bitmap) {
    HBITMAP hbm = static_cast<HBITMAP>(bitmap);
    BITMAP bm{};
    if (!hbm || GetObjectA(hbm, sizeof bm, &bm) != sizeof bm) {
        return std::nullopt;
    }
    BitmapView view;
    view.width = bm.bmWidth;
    view.height = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> bgrx(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, hbm, 0, bm.bmHeight, bgrx.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != bm.bmHeight) {
        return std::nullopt;
    }
    for (std::uint32_t p : bgrx) {
        view.pixels.push_back(
            {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)});
    }
    return view;
}

bool deleteBitmap(void* bitmap) { return DeleteObject(static_cast<HBITMAP>(bitmap)) != 0; }

#else

std::optional<BitmapView> viewBitmap(void* bitmap) {
    const int handle = static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap));
    BitmapView view;
    int stride = 0;
    const unsigned char* bits = elBitmapBits(handle);
    if (elBitmapInfo(handle, &view.width, &view.height, &stride) != 0 || !bits) {
        return std::nullopt;
    }
    for (int y = 0; y < view.height; ++y) {
        const unsigned char* row = bits + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < view.width; ++x) {
            view.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    return view;
}

bool deleteBitmap(void* bitmap) {
    return elDeleteBitmap(static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap))) == 0;
}

#endif
