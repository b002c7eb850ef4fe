// Reading files: a regular file opened for reading without blocking, and
// its size in 64 bits. Paths are in the system's narrow encoding (the ANSI
// code page on Windows, as hosts pass them).
#ifndef OS_FILE_H
#define OS_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace os {

// Size of path buffers: MAX_PATH on Windows, the system's own limit
// elsewhere (a Linux install path may well pass 260 bytes).
#ifdef _WIN32
constexpr std::size_t kMaxPath = 260;
constexpr char kSeparator = '\\';
#else
constexpr std::size_t kMaxPath = 4096;  // PATH_MAX
constexpr char kSeparator = '/';
#endif

// Opens a file for binary reading. On POSIX only a regular file, without
// waiting: a named pipe would block the caller until a writer came, a device
// would never end, glibc would open a folder; each gives null at once. On
// Windows fopen's own rules (it opens no folder).
std::FILE* OpenFileForRead(const char* path);

// Opens a file by a UTF-8 path with fopen's mode (on Windows through
// _wfopen, so that paths outside the ANSI code page work); null with errno
// set when it cannot. (A unit of its own, for programs that have UTF-8
// paths.)
std::FILE* OpenFileUtf8(const std::string& path, const char* mode);

// Size in bytes of an open file, in 64 bits whatever the size of long;
// -1 when it cannot be told.
long long FileSize(std::FILE* file);

}  // namespace os

#endif
