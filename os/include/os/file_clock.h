// The clock the file system stamps files with, and whether a path exists
// with its last write time on that clock.
#ifndef OS_FILE_CLOCK_H
#define OS_FILE_CLOCK_H

namespace os {

// A moment on that clock: 100 ns ticks since 1601 on Windows (FILETIME),
// nanoseconds since 1970 elsewhere.
using FileTime = long long;
#ifdef _WIN32
constexpr FileTime kFileTicksPerSecond = 10000000;
#else
constexpr FileTime kFileTicksPerSecond = 1000000000;
#endif

// Now, on that clock: GetSystemTimeAsFileTime on Windows, the coarse
// real-time clock on Linux (the one file times are taken from).
FileTime FileClockNow();

// True when something (file or folder) exists at path (narrow encoding);
// its last write time then goes to *lastWrite when that is not null.
bool PathExists(const char* path, FileTime* lastWrite = nullptr);

}  // namespace os

#endif
