/*
 * Provides scratch folders, temporary environment changes and small file helpers for tests.
 * ScratchDir and EnvVar act in their constructors and undo it in their destructors, so a change
 * lasts as long as the object's scope. Nested EnvVar objects for one name unwind correctly because
 * each restores the value it found.
 */
#include "files.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace termb_test {
namespace {
// Numbers the folders within one process, while the process id separates concurrent test programs:
// process 4242 starts with termb-test-4242-1.
std::atomic<int> g_scratchCount{0};

unsigned long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}
}  // namespace

ScratchDir::ScratchDir() {
    fs::path dir = fs::temp_directory_path() /
                   ("termb-test-" + std::to_string(processId()) + "-" + std::to_string(++g_scratchCount));
    // Process ids are reused, so an earlier run may have left a folder of this name behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    m_path = dir.string();
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal, such as a file still open on Windows, from
    // throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string ScratchDir::file(const std::string& name) const {
    return (fs::path(m_path) / name).string();
}

namespace {
void setEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // A null value removes the variable.
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
#else
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
#endif
}

std::optional<std::string> getEnv(const std::string& name) {
#ifdef _WIN32
    char buf[32768];
    DWORD n = GetEnvironmentVariableA(name.c_str(), buf, sizeof buf);
    // When the buffer is too small, the return value is the size needed, not a text length.
    if (n == 0 || n >= sizeof buf) return std::nullopt;
    return std::string(buf, n);
#else
    const char* v = std::getenv(name.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
#endif
}
}  // namespace

// The old value is read in the initializer list, before the body overwrites it.
EnvVar::EnvVar(const char* name, const std::optional<std::string>& value)
    : m_name(name), m_previous(getEnv(name)) {
    setEnv(m_name, value);
}

EnvVar::~EnvVar() { setEnv(m_name, m_previous); }

std::optional<std::vector<unsigned char>> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators keep whitespace bytes. An empty file gives an empty vector, distinct
    // from nullopt for one that can't be opened.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void copyFile(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

bool exists(const std::string& path) { return fs::exists(path); }

// Control characters pass through unescaped, so the text must not contain them.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace termb_test
