/*
 * Loads DLLs and keeps the system's error code from a failed load; its text and the kind of
 * failure are worked out from that code on request.
 */
#include <windows.h>

#include "os/library.h"
#include "os/text.h"

namespace os {

Library Library::Load(const char* path) {
    Library lib;
    // With a full path, this flag has the DLL's own dependencies looked for in its folder.
    lib.m_handle = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read at once, before another system call can replace the code.
    if (!lib.m_handle) lib.m_error = GetLastError();
    return lib;
}

void* Library::Symbol(const char* name) const {
    return m_handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name)) : nullptr;
}

void Library::Unload() {
    if (m_handle) FreeLibrary(static_cast<HMODULE>(std::exchange(m_handle, nullptr)));
}

std::string Library::ErrorText() const { return m_error ? os::ErrorText(m_error) : std::string(); }

LoadFailure Library::Failure() const {
    if (m_handle || m_error == 0) return LoadFailure::None;
    return m_error == ERROR_BAD_EXE_FORMAT ? LoadFailure::WrongFormat : LoadFailure::Other;
}

std::string LibraryFileName(const std::string& base) { return base + ".dll"; }

// GetModuleHandleA adds no reference, so there is nothing to release.
bool IsLoaded(const char* path) { return GetModuleHandleA(path) != nullptr; }

}  // namespace os
