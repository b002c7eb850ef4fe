// Starting a helper program and talking to it over pipes, against the
// helper of os_test_child.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/process.h"
#include "platform_util.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatient = 60s;  // for answers that come at once unless broken
constexpr std::size_t kMaxFrame = 64 * 1024 * 1024;

std::string childPath() { return support::BinFile(support::kWindows ? "os_test_child.exe" : "os_test_child"); }

os::Process startChild(std::vector<std::string> arguments, os::ProcessOptions options = {}) {
    options.program = childPath();
    options.arguments = std::move(arguments);
    std::string why;
    std::optional<os::Process> child = os::Process::Start(options, why);
    if (!child) {
        ADD_FAILURE() << "cannot start " << options.program << ": " << why;
        std::abort();
    }
    return std::move(*child);
}

std::string readFrame(os::Process& child) {
    std::string frame;
    const os::IoResult got = child.ReadFrame(frame, kMaxFrame, kPatient);
    EXPECT_EQ(got.status, os::IoStatus::Done) << got.error;
    return frame;
}

TEST(Process, FramesGoThereAndBackByteForByte) {
    os::Process child = startChild({"frames"});
    // Line ends, Ctrl-Z and NUL would not survive a text-mode stream.
    const std::vector<std::string> frames = {"hello", "", std::string("\r\n\n\x1a\0\xff end", 11)};
    for (const std::string& frame : frames) {
        ASSERT_TRUE(child.WriteFrame(frame, kPatient).Ok());
        EXPECT_EQ(readFrame(child), frame);
    }
    child.CloseInput();
    EXPECT_EQ(child.Wait(kPatient), 0);
}

TEST(Process, LargeTransfersBothWaysAtOnce) {
    // Far above any pipe buffer: the child echoes while the parent still
    // writes, so neither side may wait for the other to finish.
    constexpr std::size_t kSize = 8 * 1024 * 1024;
    std::string sent(kSize, '\0');
    std::mt19937 random(7);
    for (char& c : sent) c = static_cast<char>(random());
    os::Process child = startChild({"blocks"});
    os::IoResult wrote;
    std::thread writer([&] { wrote = child.Write(sent.data(), sent.size(), kPatient); });
    std::string back(kSize, '\0');
    const os::IoResult read = child.Read(back.data(), back.size(), kPatient);
    writer.join();
    EXPECT_EQ(wrote.status, os::IoStatus::Done) << wrote.error;
    ASSERT_EQ(read.status, os::IoStatus::Done) << read.error;
    EXPECT_TRUE(back == sent);

    // A large frame the other way round too.
    os::Process frames = startChild({"frames"});
    std::thread frameWriter([&] { wrote = frames.WriteFrame(sent, kPatient); });
    EXPECT_EQ(readFrame(frames).size(), kSize);
    frameWriter.join();
    EXPECT_TRUE(wrote.Ok()) << wrote.error;
}

TEST(Process, ArgumentsArriveExactly) {
    const std::vector<std::string> arguments = {
        "plain",
        "with space",
        "",
        "quote\"inside",
        "\"quoted\"",
        "trailing backslash\\",
        "two\\\\",
        "back\\\\\"slash quote",
        "\\\\server\\share\\",
        "tab\there",
        "ends with space ",
        "\xe4\xb8\xad\xe6\x96\x87 \xc3\xbc \xf0\x9f\x98\x80",  // CJK, Latin, beyond the BMP
    };
    std::vector<std::string> command = {"args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    os::Process child = startChild(command);
    for (const std::string& argument : arguments) EXPECT_EQ(readFrame(child), argument);
    std::string extra;
    EXPECT_EQ(child.ReadFrame(extra, kMaxFrame, kPatient).status, os::IoStatus::Ended) << extra;
}

TEST(Process, EnvironmentAddsToOurs) {
    support::ScopedEnv inherited("OS_TEST_INHERITED", std::string("from parent"));
    support::ScopedEnv replaced("OS_TEST_REPLACED", std::string("old"));
    os::ProcessOptions options;
    options.environment = {{"OS_TEST_REPLACED", "new"}, {"OS_TEST_ADDED", "a=b c"}};
    os::Process child =
        startChild({"env", "OS_TEST_INHERITED", "OS_TEST_REPLACED", "OS_TEST_ADDED", "OS_TEST_NEVER_SET"}, options);
    EXPECT_EQ(readFrame(child), "from parent");
    EXPECT_EQ(readFrame(child), "new");
    EXPECT_EQ(readFrame(child), "a=b c");
    EXPECT_EQ(readFrame(child), "(unset)");
}

TEST(Process, ExitStatus) {
    for (int status : {0, 3, 255}) {
        os::Process child = startChild({"exit", std::to_string(status)});
        EXPECT_EQ(child.Wait(kPatient), status);
        EXPECT_EQ(child.Wait(0ms), status) << "asked again";
    }
}

TEST(Process, ReadTimesOutAndCanBeTriedAgain) {
    os::Process child = startChild({"stall"});
    std::string frame;
    const auto before = Clock::now();
    EXPECT_EQ(child.ReadFrame(frame, kMaxFrame, 200ms).status, os::IoStatus::TimedOut);
    const auto waited = Clock::now() - before;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 20s);
    EXPECT_EQ(child.Wait(0ms), std::nullopt) << "still running";
    // The half frame that came stays for the next read.
    ASSERT_TRUE(child.Write("x", 1, kPatient).Ok());
    EXPECT_EQ(readFrame(child), "0123456789");
}

TEST(Process, ChildThatEndsMidFrameIsSeen) {
    os::Process child = startChild({"cut"});
    std::string frame;
    const os::IoResult got = child.ReadFrame(frame, kMaxFrame, kPatient);
    EXPECT_EQ(got.status, os::IoStatus::Ended);
    EXPECT_EQ(child.Wait(kPatient), 3);
    // Its input is gone too: writing says so instead of raising SIGPIPE.
    std::string big(1024 * 1024, 'x');
    EXPECT_EQ(child.Write(big.data(), big.size(), kPatient).status, os::IoStatus::Ended);
}

TEST(Process, OversizedFrameIsRefused) {
    os::Process child = startChild({"frames"});
    ASSERT_TRUE(child.WriteFrame(std::string(1000, 'a'), kPatient).Ok());
    std::string frame;
    const os::IoResult got = child.ReadFrame(frame, 999, kPatient);
    EXPECT_EQ(got.status, os::IoStatus::Failed);
    EXPECT_NE(got.error.find("1000"), std::string::npos) << got.error;
}

TEST(Process, TerminateAndDestructorEndAChildThatDoesNotStop) {
    {
        os::Process child = startChild({"hang"});
        child.Terminate();
        const std::optional<int> status = child.Wait(kPatient);
        ASSERT_TRUE(status.has_value());
        EXPECT_NE(*status, 0);
    }
    os::ProcessOptions options;
    options.exitGrace = 100ms;
    unsigned long id = 0;
    const auto before = Clock::now();
    {
        os::Process child = startChild({"hang"}, options);
        id = child.Id();
    }
    EXPECT_LT(Clock::now() - before, 20s);
#ifdef _WIN32
    // Gone: no process of that id, or one that has ended.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process) {
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_NE(code, STILL_ACTIVE);
        CloseHandle(process);
    }
#else
    EXPECT_NE(::kill(static_cast<pid_t>(id), 0), 0) << "reaped, so no such process";
#endif
}

TEST(Process, ProgramThatCannotStartSaysWhy) {
    struct Case {
        std::string program;
        std::string why;  // a part of what start says
    };
    const std::vector<Case> cases = {
        {support::BinFile(support::kWindows ? "no_such_program.exe" : "no_such_program"),
         support::kWindows ? "(error 2)" : std::strerror(ENOENT)},
        {support::BinDir(), support::kWindows ? "(error " : std::strerror(EACCES)},
        // The child lies in the current folder, yet a bare name is not looked up.
        {support::kWindows ? "os_test_child.exe" : "os_test_child", "not a full path"},
        {"", "not a full path"},
    };
    for (const Case& c : cases) {
        os::ProcessOptions options;
        options.program = c.program;
        std::string why;
        EXPECT_FALSE(os::Process::Start(options, why)) << c.program;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.program << ": " << why;
    }
}

TEST(Process, ChildInheritsNoOtherHandles) {
    // A pipe this process made inheritable (as any library in it may do):
    // once our writing end is closed, the reading end sees the end only if
    // the child holds no copy of it.
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    os::Process child = startChild({"silent"});
    CloseHandle(writeEnd);
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    CloseHandle(readEnd);
#else
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // no O_CLOEXEC
    os::Process child = startChild({"silent"});
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    ::close(fds[0]);
#endif
    // And the child's own pipe ends are not left open in this process: the
    // child sees its input end, and we see its output end.
    child.CloseInput();
    EXPECT_EQ(child.Wait(kPatient), 0);
    std::string frame;
    EXPECT_EQ(child.ReadFrame(frame, kMaxFrame, kPatient).status, os::IoStatus::Ended);
}

}  // namespace
