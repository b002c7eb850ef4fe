#include "system.h"

#include <windows.h>

namespace el {

namespace {

// Names are fetched in UTF-16 and turned into the ANSI code page here: Wine's
// ANSI variants of these calls lose bytes of double-byte characters.
std::string toAnsi(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, ansi.data(), n, nullptr, nullptr);
    return ansi;
}

std::wstring toWide(const char* ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n) - 1);
    return wide;
}

}  // namespace

std::string environmentValue(const char* name) {
    const std::wstring wideName = toWide(name);
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // Loop in case another thread grows the value between the two calls.
    while (size > 0) {
        value.resize(size);
        const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
        if (got < size) {
            value.resize(got);
            return toAnsi(value);
        }
        size = got;
    }
    return {};
}

std::string libraryDirectory() {
    static const char anchor = 0;  // any address inside this module names it
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &self)) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD got = GetModuleFileNameW(self, path.data(), size);
        if (got == 0) {
            return {};
        }
        if (got < size) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);  // truncated: try a larger buffer
    }
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : toAnsi(path.substr(0, slash + 1));
}

unsigned long currentThreadId() {
    return GetCurrentThreadId();
}

LocalTime localTimeNow() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::FILE* openImageFile(const char* path) {
    // fopen takes the path in the ANSI code page, as hosts pass it.
    return std::fopen(path, "rb");
}

}  // namespace el
