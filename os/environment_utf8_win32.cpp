#include <windows.h>

#include "environment_wide.h"
#include "os/environment.h"
#include "os/text.h"

namespace os {

std::optional<std::string> ReadEnvUtf8(const char* name) {
    const std::optional<std::wstring> value = detail::ReadEnvWide(Widen(name, CP_UTF8));
    if (!value) return std::nullopt;
    return Narrow(*value, CP_UTF8);
}

}  // namespace os
