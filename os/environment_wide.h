// Windows: a variable of the process environment block, read in UTF-16 and
// given in the code page each environment unit promises.
#ifndef OS_ENVIRONMENT_WIDE_H
#define OS_ENVIRONMENT_WIDE_H

#include <windows.h>

#include "os/text.h"

#include <optional>
#include <string>

namespace os::detail {

inline std::optional<std::string> ReadEnvIn(const char* name, unsigned codePage) {
    const std::wstring wideName = Widen(name, codePage);
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    // Loop in case another thread grows the value between the two calls.
    while (size > 0) {
        value.resize(size);
        const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
        if (got < size) {
            value.resize(got);
            return Narrow(value, codePage);
        }
        size = got;
    }
    return std::nullopt;
}

}  // namespace os::detail

#endif
