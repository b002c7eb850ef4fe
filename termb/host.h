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

bool IsSeparator(char c);

// Paths below are in the host's own encoding (ANSI on Windows).
std::string EnvVar(const char* name);  // empty when unset
std::string SystemTempDir();           // with separator
unsigned long ProcessId();

bool MakeDirs(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<unsigned char>& data);
// The file's bytes; nothing when it cannot be read, with why in `why`:
// "does not exist", "is a folder, not a file", "is too big: ..." (more than
// limit bytes, told by its size before any byte is read), or "cannot be
// read: " and the system's reason.
std::optional<std::string> ReadFile(const std::string& path, std::size_t limit, std::string* why = nullptr);

// "is too big: 5242880 bytes, more than 4 MiB" for ReadFile.
inline std::string TooBig(unsigned long long size, std::size_t limit) {
    std::string most =
        limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB" : std::to_string(limit) + " bytes";
    return "is too big: " + std::to_string(size) + " bytes, more than " + most;
}
void RemoveFile(const std::string& path);
void RemoveDir(const std::string& path);  // only when empty

// A problem of the simulator's for whoever watches the host: an ERROR line
// in the host's el log when el is loaded in the process, else a line on
// standard error.
void ReportProblem(const std::string& text);

// Scenario text (UTF-8) as the text getters serve it: code page 936 on
// Windows, UTF-8 elsewhere.
std::string TextFromUtf8(const std::string& utf8);
// A UTF-8 path from the scenario as a host path.
std::string PathFromUtf8(const std::string& utf8);
// Byte length of the character that starts at text[pos] (served encoding).
std::size_t CharLength(std::string_view text, std::size_t pos);

}  // namespace termb::host

#endif
