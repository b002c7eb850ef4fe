// Windows side of the machine checks.
#include <windows.h>

#include "idcard/system/system_checks.h"
#include "wide.h"

namespace idcard {

std::optional<std::string> AppendProblem(const std::string& path) {
    std::wstring file = Widen(path, CP_UTF8);
    bool existed = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return SystemMessage(GetLastError());
    CloseHandle(h);
    if (!existed) DeleteFileW(file.c_str());
    return std::nullopt;
}

std::optional<unsigned> AnsiCodePage() { return GetACP(); }

}  // namespace idcard
