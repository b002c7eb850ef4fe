// POSIX side of the module layer.
#include <dlfcn.h>

#include <utility>

#include "idcard/system/module.h"

namespace idcard {

Module::Module(const std::string& path) {
    // Clears any earlier error, so that the text read below belongs to this dlopen.
    dlerror();
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = why ? why : "dlopen failed";
    }
}

Module::~Module() {
    if (m_handle) dlclose(m_handle);
}

// The source is left with a null handle, so its destructor does not close the library a second
// time.
Module::Module(Module&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error)) {}

Module& Module::operator=(Module&& other) noexcept {
    // Moving onto itself would otherwise close the library and keep the dead handle.
    if (this != &other) {
        if (m_handle) dlclose(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

// With glibc a null handle means RTLD_DEFAULT, which would search the whole process.
void* Module::Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

std::vector<std::string> MissingDependencies(const std::string&) { return {}; }

std::string FileVersion(const std::string& path) { return VersionMark(path); }

}  // namespace idcard
