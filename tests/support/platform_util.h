// Small system helpers for the tests: environment, text encodings, module
// checks. Paths in the tests are UTF-8; the libraries take ANSI paths.
#ifndef TESTS_SUPPORT_PLATFORM_UTIL_H
#define TESTS_SUPPORT_PLATFORM_UTIL_H

#include <optional>
#include <string>

namespace support {

// Sets (or with null, removes) a variable of this process's environment so
// that the libraries see it at once: on Windows both the C runtime's copy
// and the process environment block, which GetEnvironmentVariable reads.
// The value is bytes as the libraries read them (the ANSI code page on
// Windows).
void SetEnv(const char* name, const char* value);

// A variable set or removed as by SetEnv for as long as the object lives;
// the earlier value comes back when it goes.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name);  // changes nothing yet
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::optional<std::string>& value);  // nullopt removes
    void Clear() { Set(std::nullopt); }

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

// UTF-8 to the ANSI code page (Windows) or unchanged (POSIX).
std::string ToAnsi(const std::string& utf8);
// The ANSI code page to UTF-8 (Windows) or unchanged (POSIX).
std::string FromAnsi(const std::string& ansi);

// The system's shared-library file name for a base name: "recogn" ->
// "recogn.dll" / "librecogn.so".
std::string LibraryFileName(const std::string& base);

// True when the library file at path (UTF-8) is loaded in this process.
bool IsLoaded(const std::string& path);

// The folder that holds the built libraries and the programs that load
// them (UTF-8, no trailing separator), and a file in it by name.
std::string BinDir();
std::string BinFile(const std::string& name);

// True on the Windows build.
constexpr bool kWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace support

#endif
