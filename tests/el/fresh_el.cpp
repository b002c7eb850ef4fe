/*
 * Loads a private copy of the el library from a temporary folder and, separately, runs programs
 * from bin/ as child processes. The constructor copies the library, loads the copy and looks up
 * its two functions. A failed copy is reported as a test failure but leaves both pointers null, so
 * check Ok before calling them or LogPath.
 */
#include "fresh_el.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform_util.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {
std::wstring Widen(const std::string& utf8) { return fs::u8path(utf8).wstring(); }
}  // namespace
#endif

FreshEl::FreshEl() {
    const std::string name = support::LibraryFileName("el");
    std::error_code ec;
    // The loader takes a file at another path as another library, so the copy gets its own globals
    // even if el is already in the process.
    fs::copy_file(fs::u8path(support::BinDir() + support::Stage::Sep() + name), fs::u8path(m_dir.File(name)), ec);
    if (ec) {
        ADD_FAILURE() << "copy of " << name << ": " << ec.message();
        return;
    }
    m_lib = support::Library(m_dir.File(name));
    write = m_lib.Get<decltype(write)>("elWriteInfo");
    getLogPath = m_lib.Get<decltype(getLogPath)>("elGetLogPath");
}

std::string FreshEl::LogPath() const {
    const int size = getLogPath(nullptr, 0);
    EXPECT_GT(size, 0);
    if (size <= 0) {
        return {};
    }
    // The size includes the NUL. The '?' filler shows whether the one-byte call below wrote
    // anything; only a size of 1, an empty path, fits there.
    std::string path(static_cast<std::size_t>(size), '?');
    EXPECT_EQ(getLogPath(path.data(), 1), size);  // too small: nothing copied
    EXPECT_EQ(path[0], size == 1 ? '\0' : '?');
    EXPECT_EQ(getLogPath(path.data(), size), size);
    EXPECT_EQ(path.back(), '\0');
    path.pop_back();
    return path;
}

int RunBinProgram(const std::string& name, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::wstring line = L"\"" + Widen(support::BinDir() + "\\" + name + ".exe") + L"\"";
    for (const std::string& a : args) line += L" \"" + Widen(a) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may modify the command line, so it gets the string's own writable buffer.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return -1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
#else
    const std::string path = support::BinDir() + "/" + name;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit status and counts as -1, like one that never started.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
#endif
}
