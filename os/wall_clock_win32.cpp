/*
 * Gives the system clock as seconds since 1970 plus milliseconds, and turns such a second into
 * local calendar fields, both by way of FILETIME ticks.
 */
#include <windows.h>

#include "os/wall_clock.h"

namespace os {

namespace {
// FILETIME counts 100 ns steps from 1601; these are the seconds to 1970.
constexpr unsigned long long kTicksPerSecond = 10000000ull;
constexpr unsigned long long kEpochSeconds = 11644473600ull;
}  // namespace

WallTime WallTimeNow() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 10000 ticks make a millisecond, so a remainder of 1234567 ticks gives 123.
    return {static_cast<long long>(ticks / kTicksPerSecond - kEpochSeconds),
            static_cast<int>(ticks % kTicksPerSecond / 10000)};
}

LocalTime LocalTimeOf(long long second) {
    // A second before 1970 works too, as the unsigned sum wraps: -1 gives 11644473599.
    const unsigned long long ticks = (static_cast<unsigned long long>(second) + kEpochSeconds) * kTicksPerSecond;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) {
        // If either conversion fails, the fields are those of the current local time.
        GetLocalTime(&t);
    }
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace os
