/*
 * Gives the current time and a file's last write on one scale, so the two can be compared.
 * Nanoseconds are added unscaled, so a tick has to be one nanosecond.
 */
#include <sys/stat.h>

#include <ctime>

#include "os/file_clock.h"

namespace os {

FileTime FileClockNow() {
#ifdef CLOCK_REALTIME_COARSE
    // Linux commonly stamps files from this coarser clock; the precise one could run ahead of a
    // file written just after it was read.
    const clockid_t clock = CLOCK_REALTIME_COARSE;
#else
    const clockid_t clock = CLOCK_REALTIME;
#endif
    struct timespec now {};
    clock_gettime(clock, &now);
    return static_cast<FileTime>(now.tv_sec) * kFileTicksPerSecond + now.tv_nsec;
}

// Follows links, so a dangling one counts as missing; a folder counts as existing.
bool PathExists(const char* path, FileTime* lastWrite) {
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    if (lastWrite) {
        *lastWrite = static_cast<FileTime>(st.st_mtim.tv_sec) * kFileTicksPerSecond + st.st_mtim.tv_nsec;
    }
    return true;
}

}  // namespace os
