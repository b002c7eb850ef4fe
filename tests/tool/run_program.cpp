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

constexpr auto kLimit = std::chrono::seconds(30);

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One argument quoted for CommandLineToArgvW.
std::wstring Quoted(const std::string& arg) {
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

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
          const std::string& errFile, const std::function<bool()>&) {
    std::wstring line = Quoted(program);
    for (const std::string& arg : args) line += L" " + Quoted(arg);
    Handle in{Inheritable("NUL", GENERIC_READ, OPEN_EXISTING)};
    Handle out{Inheritable(outFile, GENERIC_WRITE, CREATE_ALWAYS)};
    Handle err{Inheritable(errFile, GENERIC_WRITE, CREATE_ALWAYS)};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in.h;
    si.hStdOutput = out.h;
    si.hStdError = err.h;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &si, &pi)) {
        ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
        return -1;
    }
    Handle process{pi.hProcess};
    Handle thread{pi.hThread};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kLimit).count();
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        return -1;
    }
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    return static_cast<int>(status);
}
#else
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
          const std::string& errFile, const std::function<bool()>& interruptWhen) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    int status = 0;
    bool interrupted = false;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (interruptWhen && !interrupted && interruptWhen()) {
            kill(child, SIGINT);
            interrupted = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::function<bool()>& interruptWhen) {
    support::TempDir dir;
    std::string outFile = dir.File("out.txt");
    std::string errFile = dir.File("err.txt");
    Outcome outcome;
    outcome.status = Spawn(program, args, outFile, errFile, interruptWhen);
    outcome.out = support::ReadFile(outFile);
    outcome.err = support::ReadFile(errFile);
    return outcome;
}

}  // namespace tool_test
