/*
 * Runs a child process to its end and collects how it ended and what it wrote. RunProgram makes a
 * temporary folder for the output files, calls the Spawn of the platform, and reads the files back
 * once the child is gone. Both Spawns connect the standard streams as RunOptions asks, start the
 * child and then poll it about every 5 ms; that loop is where the pipe is read, the stop condition
 * tried and the time limit kept. Text taken from a pipe comes back through pipeText instead of a
 * file.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform_util.h"
#include "stage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tool_test {
namespace {

// Counted from the start of the child. Past it both Spawns kill the child and return -1, the same
// value they give when it could not be started.
constexpr auto kLimit = std::chrono::seconds(30);

#ifdef _WIN32
// The first call only measures. As the byte count is passed, n has no terminating null in it; for
// an empty text the call gives 0 and the result is empty.
std::wstring Wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument quoted for CommandLineToArgvW.
std::wstring Quoted(const std::string& arg) {
    // Backslashes are held back until the next character is known, because they are special only
    // before a quote: a\b keeps its one, while one before a quote becomes 1 * 2 + 1 = 3, the last
    // of them escaping the quote.
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : Wide(arg)) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

// Closes its handle at the end of the scope. Whoever closes one earlier must set h back to
// INVALID_HANDLE_VALUE, as Spawn does, or it would be closed twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// The TRUE makes the handle inheritable; without it the child could not use it as a standard
// stream.
HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

// Console events reach the processes of the sender's console, and the
// console a test runs in under Wine takes none: the test makes a console of
// its own, which the child then shares. Ctrl+C goes to every process on it,
// so the test itself ignores it.
void ShareConsole() {
    // A static, so that the console is changed once per test process however many children are
    // started.
    static const bool made = [] {
        FreeConsole();
        AllocConsole();
        return SetConsoleCtrlHandler(IgnoreControl, TRUE);
    }();
    (void)made;
}

// Reads what the pipe holds so far, up to the first line; true once the
// line is complete.
bool TakeLine(HANDLE pipe, std::string& out) {
    // Peeking first keeps ReadFile from blocking the loop that also watches the time limit.
    // Reading byte by byte leaves whatever follows the newline in the pipe.
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(pipe, &c, 1, &got, nullptr) || got == 0) return false;
        out += c;
        if (c == '\n') return true;
    }
    return false;
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
          const std::string& errFile, const RunOptions& options, std::string& pipeText) {
    std::wstring line = Quoted(program);
    for (const std::string& arg : args) line += L" " + Quoted(arg);
    Handle in{Inheritable("NUL", GENERIC_READ, OPEN_EXISTING)};
    Handle out;
    Handle pipeRead;
    if (options.output == Output::kFile) out.h = Inheritable(outFile, GENERIC_WRITE, CREATE_ALWAYS);
    if (options.output == Output::kFull) out.h = Inheritable("Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
    if (options.output == Output::kFirstLine) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        CreatePipe(&pipeRead.h, &out.h, &sa, 0);
        // The child must not inherit the reading end: while it held one itself, its writes would
        // not fail after the test closes its own.
        SetHandleInformation(pipeRead.h, HANDLE_FLAG_INHERIT, 0);
    }
    Handle err{Inheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS)};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in.h;
    si.hStdOutput = options.output == Output::kClosed ? nullptr : out.h;
    si.hStdError = err.h;
    PROCESS_INFORMATION pi{};
    // Before CreateProcessW, since a child is attached to the console its parent has at that
    // moment.
    if (options.stopWhen) ShareConsole();
    if (!CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return -1;
    }
    Handle process{pi.hProcess};
    Handle thread{pi.hThread};
    if (pipeRead.h != INVALID_HANDLE_VALUE) {
        CloseHandle(out.h);  // the child's copy is the only writer left
        out.h = INVALID_HANDLE_VALUE;
    }
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    bool stopped = false;
    while (WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT) {
        // Closing the reading end after the first line is what makes the child's later writes
        // fail.
        if (pipeRead.h != INVALID_HANDLE_VALUE && TakeLine(pipeRead.h, pipeText)) {
            CloseHandle(pipeRead.h);
            pipeRead.h = INVALID_HANDLE_VALUE;
        }
        if (options.stopWhen && !stopped && options.stopWhen()) {
            EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError();
            stopped = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(pi.hProcess, 1);
            // Waits for the child to be really gone, so that its output files are no longer in use
            // when RunProgram reads them.
            WaitForSingleObject(pi.hProcess, INFINITE);
            return -1;
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    return static_cast<int>(status);
}
#else
// Reads what the pipe holds so far, up to the first line; true once the
// line is complete or the writer has gone.
bool TakeLine(int pipe, std::string& out) {
    char c = 0;
    for (;;) {
        // The pipe is non-blocking: -1 means nothing to read yet and gives false, 0 means the
        // writer has gone. A part of a line stays in out, and the next call adds to it.
        ssize_t got = read(pipe, &c, 1);
        if (got <= 0) return got == 0;
        out += c;
        if (c == '\n') return true;
    }
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
          const std::string& errFile, const RunOptions& options, std::string& pipeText) {
    // argv points into these strings, so the vector must stay unchanged and alive until execv.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (options.output == Output::kFirstLine && pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(err, 2);
        switch (options.output) {
            case Output::kFile: dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1); break;
            case Output::kFull: dup2(open("/dev/full", O_WRONLY), 1); break;
            case Output::kClosed: close(1); break;
            case Output::kFirstLine:
                dup2(pipeEnds[1], 1);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
                break;
        }
        execv(program.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and buffered output copied from
        // the test process; 127 is what a shell gives for a command it cannot run.
        _exit(127);
    }
    if (pipeEnds[1] >= 0) {
        // With the parent's writing end closed, a read gives end of file once the child has gone.
        close(pipeEnds[1]);
        fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    int status = 0;
    bool stopped = false;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (pipeEnds[0] >= 0 && TakeLine(pipeEnds[0], pipeText)) {
            close(pipeEnds[0]);
            pipeEnds[0] = -1;
        }
        if (options.stopWhen && !stopped && options.stopWhen()) {
            kill(child, options.signal);
            stopped = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            // Marks the time-out for the test after the loop, in place of the status of the
            // SIGKILL.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pipeEnds[0] >= 0) close(pipeEnds[0]);
    if (status == -1) return -1;
    // A death by signal shows as 128 + the signal, as in a shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    support::TempDir dir;
    std::string outFile = dir.File("out.txt");
    std::string errFile = dir.File("err.txt");
    Outcome outcome;
    std::string pipeText;
    outcome.status = Spawn(program, args, outFile, errFile, options, pipeText);
    // With kFull and kClosed nothing is captured, so out stays empty.
    outcome.out = options.output == Output::kFile ? support::ReadFile(outFile) : pipeText;
    outcome.err = support::ReadFile(errFile);
    return outcome;
}

}  // namespace tool_test
