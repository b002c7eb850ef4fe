#include <windows.h>

#include "os/module_folder.h"

namespace os {

namespace {

// The folder of a module's file (null: the program's).
std::optional<std::string> FolderOfModule(HMODULE module) {
    // In UTF-16, whatever its length: a separator found there is never the
    // trail byte of a double-byte character, as it may be in ANSI.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD got = GetModuleFileNameW(module, path.data(), size);
        if (got == 0) return std::nullopt;
        if (got < size) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);  // cut: try a larger buffer
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::string();
    const std::wstring folder = path.substr(0, slash + 1);
    const int wide = static_cast<int>(folder.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, folder.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, folder.data(), wide, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

}  // namespace

std::optional<std::string> FolderOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return std::nullopt;
    }
    return FolderOfModule(module);
}

// The system's module names are full paths.
std::optional<std::string> FullFolderOf(const void* address) { return FolderOf(address); }

std::optional<std::string> ProgramFolder() { return FolderOfModule(nullptr); }

}  // namespace os
