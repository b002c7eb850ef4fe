#include "platform_util.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace support {

#ifdef _WIN32
namespace {
std::string Convert(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return text;
    int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::vector<wchar_t> w(static_cast<std::size_t>(wide));
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
    return out;
}
}  // namespace

void SetEnv(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
    std::string entry = std::string(name) + "=" + (value ? value : "");
    _putenv(entry.c_str());
}

std::string ToAnsi(const std::string& utf8) {
    return Convert(utf8, CP_UTF8, CP_ACP);
}
std::string FromAnsi(const std::string& ansi) {
    return Convert(ansi, CP_ACP, CP_UTF8);
}
std::string LibraryFileName(const std::string& base) {
    return base + ".dll";
}
bool IsLoaded(const std::string& path) {
    return GetModuleHandleA(ToAnsi(path).c_str()) != nullptr;
}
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
std::string ToAnsi(const std::string& utf8) {
    return utf8;
}
std::string FromAnsi(const std::string& ansi) {
    return ansi;
}
std::string LibraryFileName(const std::string& base) {
    return "lib" + base + ".so";
}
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

}  // namespace support
