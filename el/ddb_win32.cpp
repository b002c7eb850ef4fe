// elCreateDDB on Windows: a device-dependent bitmap compatible with the
// screen, which the host draws and frees with GDI (DeleteObject).
#include <windows.h>

#include "bgr_rows.h"
#include "image_registry.h"
#include "el/el_api.h"

namespace {

// The screen's device context for the length of one call.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_) {
            ReleaseDC(nullptr, dc_);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

extern "C" EL_EXPORT void* EL_CALL elCreateDDB(void* image, int /*flags*/) {
    try {
        const auto source = el::findImage(image);
        if (!source) {
            return nullptr;
        }
        const el::BgrRows rows = el::toBgrRows(*source);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = rows.width;
        info.bmiHeader.biHeight = -rows.height;  // negative: top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        ScreenDc screen;
        if (!screen.get()) {
            return nullptr;
        }
        return CreateDIBitmap(screen.get(), &info.bmiHeader, CBM_INIT, rows.bytes.data(), &info, DIB_RGB_COLORS);
    } catch (...) {
        return nullptr;  // out of memory
    }
}
