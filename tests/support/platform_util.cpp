#include "platform_util.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace support {

#ifdef _WIN32
namespace {
std::wstring Widen(const std::string& text, UINT from) {
    if (text.empty()) return {};
    int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &w[0], wide);
    return w;
}

std::string Narrow(const std::wstring& w, UINT to) {
    if (w.empty()) return {};
    int wide = static_cast<int>(w.size());
    int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}

std::string Convert(const std::string& text, UINT from, UINT to) { return Narrow(Widen(text, from), to); }

// Read as UTF-16 and made ANSI here: Wine's GetEnvironmentVariableA loses
// GBK bytes.
std::optional<std::string> GetEnv(const char* name) {
    const std::wstring wideName = Widen(name, CP_ACP);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wideName.c_str(), &value[0], size));
    return Narrow(value, CP_ACP);
}
}  // namespace

void SetEnv(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
    std::string entry = std::string(name) + "=" + (value ? value : "");
    _putenv(entry.c_str());
}

std::string ToAnsi(const std::string& utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }
std::string FromAnsi(const std::string& ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }
std::string LibraryFileName(const std::string& base) { return base + ".dll"; }
bool IsLoaded(const std::string& path) { return GetModuleHandleA(ToAnsi(path).c_str()) != nullptr; }
std::string BinDir() {
    // The test programs live beside the libraries.
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::filesystem::u8path(FromAnsi(std::string(buf, n))).parent_path().u8string();
}
#else
void SetEnv(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

namespace {
std::optional<std::string> GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

std::string ToAnsi(const std::string& utf8) { return utf8; }
std::string FromAnsi(const std::string& ansi) { return ansi; }
std::string LibraryFileName(const std::string& base) { return "lib" + base + ".so"; }
bool IsLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return false;
    dlclose(h);
    return true;
}
std::string BinDir() {
    if (const char* dir = std::getenv("RECOGN_BIN_DIR")) return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}
#endif

std::string BinFile(const std::string& name) { return BinDir() + (kWindows ? "\\" : "/") + name; }

ScopedEnv::ScopedEnv(const char* name) : m_name(name), m_saved(GetEnv(name)) {}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name) { Set(value); }

ScopedEnv::~ScopedEnv() { Set(m_saved); }

void ScopedEnv::Set(const std::optional<std::string>& value) {
    SetEnv(m_name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace support
