#include "system.h"

#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace el {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

namespace {

// gettid is a system call: each thread keeps its id, and a forked child,
// whose one thread has a new id, drops the copies.
std::atomic<unsigned> forkGeneration{0};
thread_local unsigned cachedGeneration = ~0u;
thread_local pid_t cachedThreadId = 0;

void forgetThreadIds() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

const bool atForkRegistered = pthread_atfork(nullptr, nullptr, &forgetThreadIds) == 0;

}  // namespace

unsigned long currentThreadId() {
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (cachedGeneration != generation) {
        cachedThreadId = gettid();
        cachedGeneration = generation;
    }
    return static_cast<unsigned long>(cachedThreadId);
}

std::FILE* openImageFile(const char* path) {
    // O_NONBLOCK: opening a pipe returns at once; it is refused below.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
    }
    return file;
}

long long fileSize(std::FILE* file) {
    struct stat st {};
    return fstat(fileno(file), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

WallTime wallTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<long long>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000)};
}

LocalTime localTimeOf(long long second) {
    const std::time_t t = static_cast<std::time_t>(second);
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string userLogFolder() {
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    const std::string state = environmentValue("XDG_STATE_HOME");
    if (!state.empty() && state[0] == '/') {
        return state + "/recogn";
    }
    const std::string home = environmentValue("HOME");
    if (!home.empty() && home[0] == '/') {
        return home + "/.local/state/recogn";
    }
    return {};
}

bool makeDirectories(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            const std::string part = dir.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace el
