#include <windows.h>

#include "os/append_file.h"
#include "os/text.h"

namespace os {

std::optional<std::string> AppendProblem(const std::string& utf8Path) {
    std::wstring file = Widen(utf8Path, CP_UTF8);
    bool existed = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ErrorTextUtf8(GetLastError());
    { OwnedFile opened(h); }  // closed before the removal
    if (!existed) DeleteFileW(file.c_str());
    return std::nullopt;
}

}  // namespace os
