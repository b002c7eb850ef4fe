// Wall-clock time, as log lines stamp it.
#ifndef OS_WALL_CLOCK_H
#define OS_WALL_CLOCK_H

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

}  // namespace os

#endif
