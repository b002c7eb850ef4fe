// Wall-clock time, as log lines stamp it.
#ifndef OS_WALL_CLOCK_H
#define OS_WALL_CLOCK_H

#include <ctime>

namespace os {

// Wall-clock time as seconds since 1970 (UTC) and the millisecond within.
struct WallTime {
    long long second;
    int millisecond;
};
WallTime WallTimeNow();

// A second of wall-clock time in the local time zone.
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime LocalTimeOf(long long second);

// A moment in local time as the C runtime's time zone has it (TZ where it
// is set), with the offset from UTC in effect then: what a timestamp with
// its offset ("...T10:00:00+08:00") is written from. (A unit of its own.)
struct ZonedTime {
    std::tm fields;
    long offsetMinutes;  // east of UTC positive
};
ZonedTime ZonedTimeOf(std::time_t when);

}  // namespace os

#endif
