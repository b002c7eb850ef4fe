// The few things el needs from the operating system, one implementation per
// platform (system_win32.cpp, system_posix.cpp).
#ifndef EL_SYSTEM_H
#define EL_SYSTEM_H

#include <cstdio>
#include <string>

namespace el {

// Value of an environment variable, empty when unset. On Windows it comes
// from the process environment block, where hosts put it with
// SetEnvironmentVariableA (the C runtime's copy would not see that), in the
// ANSI code page.
std::string environmentValue(const char* name);

// Directory of the el library file itself, ending in a separator (in the
// ANSI code page on Windows); empty when it cannot be found (callers then
// use the current directory).
std::string libraryDirectory();

// The calling thread's id as the system shows it.
unsigned long currentThreadId();

// Opens a file for binary reading (path in the ANSI code page on Windows).
// On POSIX only a regular file is opened, without waiting: a named pipe
// would block the caller until a writer came, a device would never end.
std::FILE* openImageFile(const char* path);

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

LocalTime localTimeNow();

}  // namespace el

#endif
