// Runs a program as a child process, the way a user or a script runs the
// tool, and collects its exit status and output.
#ifndef TESTS_TOOL_RUN_PROGRAM_H
#define TESTS_TOOL_RUN_PROGRAM_H

#include <functional>
#include <string>
#include <vector>

namespace tool_test {

struct Outcome {
    int status = -1;  // -1: it did not end in time and was killed
    std::string out;  // standard output, bytes as written
    std::string err;  // standard error
};

// Where the child's standard output goes.
enum class Output {
    kFile,       // a file, read back into Outcome::out
    kFull,       // a device that refuses every write (/dev/full; POSIX only)
    kClosed,     // none: closed (POSIX) or a null handle (Windows)
    kFirstLine,  // a pipe whose reader takes one line and closes it
};

struct RunOptions {
    Output output = Output::kFile;
    // Once this returns true the child is asked to stop: sent `signal` on
    // POSIX, Ctrl+C through a console it shares with the test on Windows.
    std::function<bool()> stopWhen;
    int signal = 2;  // SIGINT
};

// Runs program (UTF-8 path) with args and waits up to 30 s.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace tool_test

#endif
