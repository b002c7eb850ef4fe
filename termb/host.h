// What the simulator needs from the operating system: files, folders, the
// environment and the text encoding its host programs expect.
#ifndef TERMB_HOST_H
#define TERMB_HOST_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace termb::host {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

bool isSeparator(char c);

// Paths below are in the host's own encoding (ANSI on Windows).
std::string envVar(const char* name);  // empty when unset
std::string systemTempDir();           // with separator
unsigned long processId();

bool makeDirs(const std::string& path);
bool writeFile(const std::string& path, const std::vector<unsigned char>& data);
// The file's bytes; nothing when it cannot be read, with why in `why`:
// "does not exist", "is a folder, not a file", "is too big: ..." (more than
// limit bytes, told by its size before any byte is read), or "cannot be
// read: " and the system's reason.
std::optional<std::string> readFile(const std::string& path, std::size_t limit, std::string* why = nullptr);

// "is too big: 5242880 bytes, more than 4 MiB" for readFile.
inline std::string tooBig(unsigned long long size, std::size_t limit) {
    std::string most =
        limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB" : std::to_string(limit) + " bytes";
    return "is too big: " + std::to_string(size) + " bytes, more than " + most;
}
void removeFile(const std::string& path);
void removeDir(const std::string& path);  // only when empty

// A problem of the simulator's for whoever watches the host: an ERROR line
// in the host's el log when el is loaded in the process, else a line on
// standard error.
void reportProblem(const std::string& text);

// Scenario text (UTF-8) as the text getters serve it: code page 936 on
// Windows, UTF-8 elsewhere.
std::string textFromUtf8(const std::string& utf8);
// A UTF-8 path from the scenario as a host path.
std::string pathFromUtf8(const std::string& utf8);
// Byte length of the character that starts at text[pos] (served encoding).
std::size_t charLength(std::string_view text, std::size_t pos);

}  // namespace termb::host

#endif
