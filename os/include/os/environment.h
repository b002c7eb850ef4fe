// The process environment, read and changed in one place.
#ifndef OS_ENVIRONMENT_H
#define OS_ENVIRONMENT_H

#include <optional>
#include <string>

namespace os {

// The value of an environment variable; nothing when unset. On Windows it
// comes from the process environment block, where hosts put it with
// SetEnvironmentVariable (the C runtime's copy would not see that), read in
// UTF-16 and given in the ANSI code page (Wine's ANSI call loses bytes of
// double-byte characters). On POSIX getenv, which is not safe against a
// thread that changes the environment: read a variable once, early.
std::optional<std::string> ReadEnv(const char* name);

// The same with name and value in UTF-8, as a command-line program has
// them (Windows: the UTF-16 block converted; POSIX: ReadEnv).
std::optional<std::string> ReadEnvUtf8(const char* name);

// Sets (or with null, removes) a variable so that everything in the process
// sees it at once: on Windows both the process environment block and the C
// runtime's copy. The value is in the ANSI code page on Windows, where an
// empty value removes the variable (the C runtime's rule). (Apart
// from ReadEnv in the library, so that a reader links no call that writes.)
void SetEnv(const char* name, const char* value);

}  // namespace os

#endif
