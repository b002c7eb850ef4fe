// Loading by UTF-8 path and finding a loaded library's file. Apart from
// library_win32.cpp so that recogn, which loads by its narrow path, links
// none of the calls below.
#include <windows.h>

#include "os/library.h"
#include "os/text.h"

namespace os {

Library Library::LoadUtf8(const std::string& path) {
    Library lib;
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    lib.m_handle = LoadLibraryExW(Widen(path, CP_UTF8).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    DWORD code = GetLastError();
    SetErrorMode(previous);
    if (!lib.m_handle) lib.m_error = code;
    return lib;
}

std::string Library::ErrorTextUtf8() const { return m_error ? os::ErrorTextUtf8(m_error) : std::string(); }

std::string LoadedLibraryPath(const std::string& fileName) {
    HMODULE module = GetModuleHandleW(Widen(fileName, CP_UTF8).c_str());
    if (!module) return "";
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return "";
        if (got < path.size()) {
            path.resize(got);
            return Narrow(path, CP_UTF8);
        }
        path.resize(path.size() * 2);  // cut: try a larger buffer
    }
}

}  // namespace os
