#include <windows.h>

#include "os/environment.h"
#include "os/text.h"

namespace os {

std::optional<std::string> ReadEnv(const char* name) {
    const std::wstring wideName = Widen(name, CP_ACP);
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    // Loop in case another thread grows the value between the two calls.
    while (size > 0) {
        value.resize(size);
        const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
        if (got < size) {
            value.resize(got);
            return Narrow(value, CP_ACP);
        }
        size = got;
    }
    return std::nullopt;
}

}  // namespace os
