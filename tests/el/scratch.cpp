/*
 * Gives tests throwaway directories, whole-file reads and writes, and environment changes that
 * undo themselves. ScopedEnv and releaseLogFile both go through getEnv and putEnv, which hide the
 * platform's own calls and treat an absent variable as nullopt, distinct from an empty one.
 */
#include "scratch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "recogn/platform/el_api.h"

namespace fs = std::filesystem;

namespace {

struct FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

unsigned long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

std::optional<std::string> getEnv(const char* name) {
#ifdef _WIN32
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    // The first call counts the terminating null, the second does not: for "abc" size is 4, and
    // resize then trims the string to 3.
    std::string value(size, '\0');
    value.resize(GetEnvironmentVariableA(name, value.data(), size));
    return value;
#else
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
#endif
}

void putEnv(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

}  // namespace

ScratchDir::ScratchDir() {
    // The counter separates directories within one process, the process id those of processes
    // running together, and the random number those left behind under a reused id.
    static std::atomic<int> counter{0};
    std::random_device random;
    const fs::path dir = fs::temp_directory_path() /
                         ("el_test_" + std::to_string(processId()) + "_" +
                          std::to_string(counter++) + "_" + std::to_string(random()));
    fs::create_directories(dir);
    root_ = dir.string();
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::optional<std::string> readFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    std::size_t n;
    // A file of 70000 bytes arrives as 65536, then 4464, and the following 0 ends the loop; an
    // empty file gives an empty string, not nullopt.
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        bytes.append(chunk, n);
    }
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(path.c_str(), "wb"));
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Only the pointer to the name is kept, so the name must outlive the object.
ScopedEnv::ScopedEnv(const char* name) : name_(name), saved_(getEnv(name)) {}
ScopedEnv::~ScopedEnv() { putEnv(name_, saved_); }
void ScopedEnv::set(const std::string& value) { putEnv(name_, value); }
void ScopedEnv::clear() { putEnv(name_, std::nullopt); }

void releaseLogFile() {
#ifdef _WIN32
    putEnv("EL_LOG", std::string("NUL"));
#else
    putEnv("EL_LOG", std::string("/dev/null"));
#endif
    // The variable must be set before this call, since it is this write that makes el turn to the
    // new log.
    elWriteInfo(EL_FATAL, "releasing the log file");  // FATAL passes any level filter
}

unsigned long testThreadId() {
#ifdef _WIN32
    return GetCurrentThreadId();
#else
    return static_cast<unsigned long>(gettid());
#endif
}
