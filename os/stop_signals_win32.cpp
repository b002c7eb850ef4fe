// Windows side of StopSignals: a console control handler. It runs on a
// thread of its own, sets an event that Wait() looks at, and for a closing
// console holds the process until the command has cleaned up.
#include <windows.h>

#include <algorithm>

#include "os/stop_signals.h"

namespace os {
namespace {

// Made once and never closed: the handler may still be running on its own
// thread while a StopSignals goes.
HANDLE g_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE g_cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
volatile LONG g_request = -1;

// The system ends the process some 5 s after a close; stay under it.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedCompareExchange(&g_request, static_cast<LONG>(type), -1);
    SetEvent(g_requested);
    // Returning from a close ends the process at once.
    if (type == CTRL_CLOSE_EVENT) WaitForSingleObject(g_cleanedUp, kCloseGraceMs);
    return TRUE;
}

std::string RequestName(LONG type) {
    switch (type) {
        case CTRL_C_EVENT: return "Ctrl+C";
        case CTRL_BREAK_EVENT: return "Ctrl+Break";
        case CTRL_CLOSE_EVENT: return "console close";
    }
    return "a console event";
}

}  // namespace

StopSignals::StopSignals() {
    ResetEvent(g_requested);
    ResetEvent(g_cleanedUp);
    InterlockedExchange(&g_request, -1);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

StopSignals::~StopSignals() {
    SetEvent(g_cleanedUp);
    SetConsoleCtrlHandler(OnControl, FALSE);
}

std::optional<std::string> StopSignals::Wait(std::chrono::milliseconds wait) {
    if (m_seen) return m_seen;
    auto ms = std::min<std::chrono::milliseconds::rep>(wait.count(), INFINITE - 1);
    if (WaitForSingleObject(g_requested, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
        m_seen = RequestName(g_request);
    }
    return m_seen;
}

}  // namespace os
