// Windows: a variable of the process environment block in UTF-16, for the
// environment units to give in the code page each one promises.
#ifndef OS_ENVIRONMENT_WIDE_H
#define OS_ENVIRONMENT_WIDE_H

#include <windows.h>

#include <optional>
#include <string>

namespace os::detail {

inline std::optional<std::wstring> ReadEnvWide(const std::wstring& name) {
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    // Loop in case another thread grows the value between the two calls.
    while (size > 0) {
        value.resize(size);
        const DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), size);
        if (got < size) {
            value.resize(got);
            return value;
        }
        size = got;
    }
    return std::nullopt;
}

}  // namespace os::detail

#endif
