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

// Runs program (UTF-8 path) with args, its output going to files, and
// waits up to 30 s. POSIX only: once interruptWhen returns true, the child
// gets SIGINT, as from Ctrl+C.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::function<bool()>& interruptWhen = nullptr);

}  // namespace tool_test

#endif
