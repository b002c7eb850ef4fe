// Processes on POSIX: posix_spawn with the program's full path (no PATH
// search), the child's ends of two pipes as its descriptors 0 and 1, and
// every other descriptor closed in the child. This process's ends are
// non-blocking and waited on with poll, against the caller's deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "os/process.h"
#include "process_common.h"

extern char** environ;

namespace os {

namespace {

// A descriptor of ours: closed when its owner goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) noexcept : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() { Reset(); }
    int Get() const noexcept { return m_fd; }
    void Reset() noexcept {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::string SystemWords(int error) { return std::strerror(error); }

// A pipe whose two ends are close-on-exec and above the standard
// descriptors (when this process started with one of those closed, a pipe
// could take its number, and dup2 onto it would then do nothing).
bool MakePipe(Fd& readEnd, Fd& writeEnd, std::string& why) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = SystemWords(errno);
        return false;
    }
    Fd ends[2] = {Fd(fds[0]), Fd(fds[1])};
    for (Fd& end : ends) {
        if (end.Get() > STDERR_FILENO) continue;
        const int moved = ::fcntl(end.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0) {
            why = SystemWords(errno);
            return false;
        }
        end = Fd(moved);
    }
    readEnd = std::move(ends[0]);
    writeEnd = std::move(ends[1]);
    return true;
}

bool SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits until fd is ready for events or the deadline passes; false on
// timeout. Errors and hang-ups count as ready: the read or write that
// follows tells which.
bool WaitReady(int fd, short events, detail::Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const long long left = detail::MillisecondsLeft(deadline);
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return true;
        if (left == 0) return false;
    }
}

// Writes with SIGPIPE held back for this thread: a child that closed its
// input must not end the host. A SIGPIPE that the write raises is taken
// back before the mask is restored; one already pending stays.
ssize_t WriteNoSignal(int fd, const void* data, std::size_t size) {
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return n;
}

int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// The environment for the child: ours, with the extra variables set.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    for (const auto& [name, value] : extra) {
        const std::string prefix = name + "=";
        entries.erase(
            std::remove_if(entries.begin(), entries.end(),
                           [&](const std::string& entry) { return entry.compare(0, prefix.size(), prefix) == 0; }),
            entries.end());
        entries.push_back(prefix + value);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Owners of posix_spawn's two option sets.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

namespace detail {

DeadlineClock::time_point DeadlineClock::now() noexcept {
    return time_point(std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

struct ProcessImpl {
    ProcessImpl() = default;
    ProcessImpl(const ProcessImpl&) = delete;
    ProcessImpl& operator=(const ProcessImpl&) = delete;
    // Closes both pipes, gives the child its grace, then kills it.
    ~ProcessImpl() {
        input.Reset();
        output.Reset();
        if (!Wait(exitGrace)) {
            Terminate();
            Reap(true);  // SIGKILL cannot be refused
        }
    }

    pid_t pid = -1;
    Fd input;   // the child's standard input, our writing end
    Fd output;  // the child's standard output, our reading end
    std::chrono::milliseconds exitGrace{0};

    std::mutex lock;  // over reaped and status: a reaped pid may be reused
    bool reaped = false;
    int status = -1;

    // Reaps the child if it has ended; true once it has.
    bool Reap(bool block) {
        std::lock_guard<std::mutex> guard(lock);
        if (reaped) return true;
        int waitStatus = 0;
        for (;;) {
            const pid_t got = ::waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
            if (got == pid) {
                status = StatusOf(waitStatus);
                break;
            }
            if (got == 0) return false;
            if (errno == EINTR) continue;
            status = -1;  // ECHILD: reaped by the system (SIGCHLD ignored)
            break;
        }
        reaped = true;
        return true;
    }

    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const Clock::time_point deadline = DeadlineAfter(timeout);
        auto pause = std::chrono::milliseconds(1);
        while (!Reap(false)) {
            const long long left = MillisecondsLeft(deadline);
            if (left == 0) return std::nullopt;
            std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(left)));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        std::lock_guard<std::mutex> guard(lock);
        return status;
    }

    void Terminate() noexcept {
        std::lock_guard<std::mutex> guard(lock);
        if (!reaped) ::kill(pid, SIGKILL);
    }
};

}  // namespace detail

Process::Process(std::unique_ptr<detail::ProcessImpl> impl) noexcept : m_impl(std::move(impl)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

std::optional<Process> Process::Start(const ProcessOptions& options, std::string& why) {
    if (options.program.empty() || options.program.front() != '/') {
        why = "not a full path: \"" + options.program + "\"";
        return std::nullopt;
    }
    std::vector<std::string> argv{options.program};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    if (std::any_of(argv.begin(), argv.end(), HasNul)) {
        why = "an argument holds a NUL character";
        return std::nullopt;
    }
    for (const auto& [name, value] : options.environment) {
        if (name.empty() || name.find('=') != std::string::npos || HasNul(name) || HasNul(value)) {
            why = "not a valid environment variable name or value: \"" + name + "\"";
            return std::nullopt;
        }
    }
    // What exec would refuse, said before spawning: posix_spawn reports a
    // failed exec only where the child shares the parent's memory until it
    // (not under valgrind, nor in every C library); elsewhere the child
    // would just end with status 127.
    struct stat file {};
    if (::stat(options.program.c_str(), &file) != 0 || ::access(options.program.c_str(), X_OK) != 0) {
        why = SystemWords(errno);
        return std::nullopt;
    }
    if (!S_ISREG(file.st_mode)) {
        why = SystemWords(EACCES);  // as exec says of a folder
        return std::nullopt;
    }
    std::vector<std::string> env = ChildEnvironment(options.environment);

    Fd childIn, parentIn, parentOut, childOut;
    if (!MakePipe(childIn, parentIn, why) || !MakePipe(parentOut, childOut, why)) return std::nullopt;
    if (!SetNonBlocking(parentIn.Get()) || !SetNonBlocking(parentOut.Get())) {
        why = SystemWords(errno);
        return std::nullopt;
    }

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.actions, childIn.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, childOut.Get(), STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Also whatever the host opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions.actions, STDERR_FILENO + 1);
#endif
    // The child starts with no signal blocked, whichever thread starts it.
    SpawnAttributes attributes;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, options.program.c_str(), &actions.actions, &attributes.attributes,
                                    argp.data(), envp.data());
    if (error != 0) {
        why = SystemWords(error);
        return std::nullopt;
    }

    auto impl = std::make_unique<detail::ProcessImpl>();
    impl->pid = pid;
    impl->input = std::move(parentIn);
    impl->output = std::move(parentOut);
    impl->exitGrace = options.exitGrace;
    return Process(std::move(impl));
}

unsigned long Process::Id() const noexcept { return static_cast<unsigned long>(m_impl->pid); }

IoResult Process::Write(const void* data, std::size_t size, std::chrono::milliseconds timeout) {
    const int fd = m_impl->input.Get();
    if (fd < 0) return {IoStatus::Failed, "the child's input is closed"};
    const auto deadline = detail::DeadlineAfter(timeout);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = WriteNoSignal(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EPIPE) return {IoStatus::Ended, {}};
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {IoStatus::Failed, SystemWords(errno)};
        if (!WaitReady(fd, POLLOUT, deadline)) return {IoStatus::TimedOut, {}};
    }
    return {};
}

IoResult Process::ReadMore(detail::DeadlineClock::time_point deadline) {
    const int fd = m_impl->output.Get();
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t had = m_pending.size();
        m_pending.resize(had + kChunk);
        const ssize_t n = ::read(fd, m_pending.data() + had, kChunk);
        const int error = errno;
        m_pending.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) return {};
        if (n == 0) return {IoStatus::Ended, {}};
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) return {IoStatus::Failed, SystemWords(error)};
        if (!WaitReady(fd, POLLIN, deadline)) return {IoStatus::TimedOut, {}};
    }
}

void Process::CloseInput() noexcept { m_impl->input.Reset(); }

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) { return m_impl->Wait(timeout); }

void Process::Terminate() noexcept { m_impl->Terminate(); }

namespace parent {

void UseBinaryStdio() {}

bool Read(void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(STDIN_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = WriteNoSignal(STDOUT_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace parent

}  // namespace os
