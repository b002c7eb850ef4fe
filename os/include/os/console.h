// A command-line program's own ends of the console: its arguments as UTF-8,
// and UTF-8 text written to standard output and standard error, whatever
// they are (a console, a file, a pipe whose reader may go away).
#ifndef OS_CONSOLE_H
#define OS_CONSOLE_H

#include <optional>
#include <string>
#include <vector>

namespace os {

// The command line as UTF-8: on Windows taken from the wide command line,
// as argv is in the ANSI code page there and paths outside it would not
// survive.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Run first in main: on POSIX a standard stream closed when the program
// started is held open on /dev/null, so that no file the program or a
// library opens takes its number; writes to it still fail (below). Windows
// hands out no handle numbers in their place: nothing to do there.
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

}  // namespace os

#endif
