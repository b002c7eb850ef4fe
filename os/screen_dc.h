// The screen's device context for the length of one call (Windows only).
#ifndef OS_SCREEN_DC_H
#define OS_SCREEN_DC_H

#include <windows.h>

namespace os {

class ScreenDc {
public:
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (m_dc) {
            ReleaseDC(nullptr, m_dc);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

}  // namespace os

#endif
