// Small system helpers for the tests: environment, text encodings, module
// checks. Paths in the tests are UTF-8; the libraries take ANSI paths.
#ifndef TESTS_SUPPORT_PLATFORM_UTIL_H
#define TESTS_SUPPORT_PLATFORM_UTIL_H

#include <string>

namespace support {

// Sets (or with null, removes) a variable of this process's environment so
// that the libraries see it at once.
void SetEnv(const char* name, const char* value);

// UTF-8 to the ANSI code page (Windows) or unchanged (POSIX).
std::string ToAnsi(const std::string& utf8);
// The ANSI code page to UTF-8 (Windows) or unchanged (POSIX).
std::string FromAnsi(const std::string& ansi);

// The system's shared-library file name for a base name: "recogn" ->
// "recogn.dll" / "librecogn.so".
std::string LibraryFileName(const std::string& base);

// True when the library file at path (UTF-8) is loaded in this process.
bool IsLoaded(const std::string& path);

// The folder that holds the built libraries and the test programs.
std::string BinDir();

// True on the Windows build.
constexpr bool kWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace support

#endif
