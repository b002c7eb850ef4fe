// What the tool needs from the operating system, with one Windows and one
// POSIX side: UTF-8 arguments and output, text conversion, where the loaded
// libraries live. Signals: stop_signals.h.
#ifndef IDCARD_PLATFORM_H
#define IDCARD_PLATFORM_H

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace idcard {

// File names of the libraries as the system names them.
extern const char* const kRecognFile;
extern const char* const kElFile;
extern const char* const kSdkFile;

// The command line as UTF-8 (on Windows taken from the wide command line,
// so paths outside the ANSI code page survive).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A text in the ANSI code page (what the library hands out) as UTF-8. On
// POSIX the code page is UTF-8 already; bytes that are not valid UTF-8
// become U+FFFD.
std::string AnsiToUtf8(const std::string& ansi);

// A GBK (code page 936) text as UTF-8, whatever the system's code page:
// table B's card-kind constant, which is GBK everywhere. On POSIX that
// constant is the only GBK text known; anything else goes as AnsiToUtf8.
std::string GbkToUtf8(const std::string& gbk);

// Run first in main: on POSIX a standard stream closed when the tool
// started is held open on /dev/null, so that no file the tool or the
// library opens takes its number; writes to it still fail (below).
void GuardStandardStreams();

// Why a write to standard output or standard error failed.
struct WriteFailure {
    bool readerGone = false;  // a pipe whose reader has closed it
    std::string reason;       // the system's words, e.g. "No space left on device"
};

// Writes UTF-8 text to standard output or standard error: on a Windows
// console as UTF-16 so that every character shows, elsewhere as bytes.
// Nothing when all of it was written.
enum class Stream { Out, Err };
std::optional<WriteFailure> Write(Stream stream, const std::string& utf8);

// True when standard output is a pipe whose reader has gone, seen without
// writing to it (POSIX; on Windows the next write tells).
bool OutputReaderGone();

// A moment in local time, with the offset from UTC in effect then.
struct LocalTime {
    std::tm fields;
    long offsetMinutes;  // east of UTC positive
};
LocalTime ToLocalTime(std::time_t when);

// Value of an environment variable as UTF-8, empty when unset.
std::string EnvVar(const char* name);

// Full path (UTF-8) of a library loaded in this process, by file name;
// empty when it is not loaded.
std::string LoadedLibraryPath(const char* fileName);

}  // namespace idcard

#endif
