/*
 * Gives the current time and a file's last write in the same 100-nanosecond FILETIME units, so the
 * two can be compared.
 */
#include <windows.h>

#include "os/file_clock.h"

namespace os {

namespace {
FileTime Ticks(const FILETIME& t) {
    // Widened before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 5 give
    // 4294967301.
    return static_cast<FileTime>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
}  // namespace

FileTime FileClockNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

bool PathExists(const char* path, FileTime* lastWrite) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    if (lastWrite) *lastWrite = Ticks(data.ftLastWriteTime);
    return true;
}

}  // namespace os
