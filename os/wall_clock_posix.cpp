/*
 * Reads the real-time clock as seconds since 1970 plus milliseconds, and splits such a second into
 * local calendar fields.
 */
#include <ctime>

#include "os/wall_clock.h"

namespace os {

WallTime WallTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<long long>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000)};
}

LocalTime LocalTimeOf(long long second) {
    const std::time_t t = static_cast<std::time_t>(second);
    std::tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace os
