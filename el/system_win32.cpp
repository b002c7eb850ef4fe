#include "system.h"

#include <windows.h>

#include <io.h>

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

unsigned long currentThreadId() { return GetCurrentThreadId(); }

namespace {
// FILETIME counts 100 ns steps from 1601; these are the seconds to 1970.
constexpr unsigned long long kTicksPerSecond = 10000000ull;
constexpr unsigned long long kEpochSeconds = 11644473600ull;
}  // namespace

WallTime wallTimeNow() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return {static_cast<long long>(ticks / kTicksPerSecond - kEpochSeconds),
            static_cast<int>(ticks % kTicksPerSecond / 10000)};
}

LocalTime localTimeOf(long long second) {
    const unsigned long long ticks = (static_cast<unsigned long long>(second) + kEpochSeconds) * kTicksPerSecond;
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME local{};
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) {
        GetLocalTime(&t);
    }
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::string userLogFolder() {
    const std::string local = environmentValue("LOCALAPPDATA");
    return local.empty() ? std::string() : local + "\\recogn";
}

bool makeDirectories(const std::string& dir) {
    // Split in UTF-16: a byte '\\' can be the second half of a GBK character.
    const std::wstring wide = toWide(dir.c_str());
    for (std::size_t pos = 1; pos <= wide.size(); ++pos) {
        if (pos == wide.size() || wide[pos] == L'\\' || wide[pos] == L'/') {
            const std::wstring part = wide.substr(0, pos);
            if (part.back() != L':') {
                CreateDirectoryW(part.c_str(), nullptr);
            }
        }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return !wide.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

long long fileSize(std::FILE* file) { return _filelengthi64(_fileno(file)); }

std::FILE* openImageFile(const char* path) {
    // fopen takes the path in the ANSI code page, as hosts pass it.
    return std::fopen(path, "rb");
}

}  // namespace el
