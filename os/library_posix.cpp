/*
 * Loads shared objects with dlopen, looks up their symbols and keeps the loader's message from a
 * failed load, from which the kind of failure is later read.
 */
#include <dlfcn.h>

#include "os/library.h"

namespace os {

Library Library::Load(const char* path) {
    Library lib;
    // RTLD_NOW makes an unresolved symbol fail the load here instead of at its first call.
    lib.m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib.m_handle) {
        const char* reason = dlerror();
        lib.m_reason = reason ? reason : "unknown error";
    }
    return lib;
}

void* Library::Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

void Library::Unload() {
    // The handle is nulled as it is closed, so a second Unload does nothing.
    if (m_handle) dlclose(std::exchange(m_handle, nullptr));
}

std::string Library::ErrorText() const { return m_reason; }

LoadFailure Library::Failure() const {
    if (m_handle || m_reason.empty()) return LoadFailure::None;
    return m_reason.find("wrong ELF class") != std::string::npos ? LoadFailure::WrongFormat : LoadFailure::Other;
}

std::string LibraryFileName(const std::string& base) { return "lib" + base + ".so"; }

bool IsLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    // A successful dlopen adds a reference even with RTLD_NOLOAD; this gives it back.
    dlclose(handle);
    return true;
}

}  // namespace os
