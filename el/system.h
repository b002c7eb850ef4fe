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
// ANSI code page, through the system's own locked call. On POSIX getenv is
// not safe against a thread that changes the environment: el calls this
// only once, when it reads its settings (log_settings.h).
std::string environmentValue(const char* name);

// The per-user log folder: %LOCALAPPDATA%\recogn on Windows;
// $XDG_STATE_HOME/recogn or ~/.local/state/recogn elsewhere. Empty when the
// environment names no such place. Reads the environment.
std::string userLogFolder();

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Creates the folder and the ones above it as needed; true when it exists.
bool makeDirectories(const std::string& dir);

// The calling thread's id as the system shows it.
unsigned long currentThreadId();

// Opens a file for binary reading (path in the ANSI code page on Windows).
// On POSIX only a regular file is opened, without waiting: a named pipe
// would block the caller until a writer came, a device would never end.
std::FILE* openImageFile(const char* path);

// Size of an open file in bytes; -1 when it cannot be told.
long long fileSize(std::FILE* file);

// Wall-clock time as seconds since 1970 (UTC) and the millisecond within.
struct WallTime {
    long long second;
    int millisecond;
};
WallTime wallTimeNow();

// A second of wall-clock time in the local time zone.
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime localTimeOf(long long second);

}  // namespace el

#endif
