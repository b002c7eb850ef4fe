#include "library.h"

#include <stdexcept>
#include <utility>

#include "platform_util.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace support {

Library::Library(const std::string& path) : m_path(path) {
#ifdef _WIN32
    m_handle = LoadLibraryExA(ToAnsi(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_handle) m_error = "LoadLibraryEx " + path + ": error " + std::to_string(GetLastError());
#else
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) m_error = "dlopen " + path + ": " + dlerror();
#endif
}

Library Library::Open(const std::string& path) {
    Library lib(path);
    if (!lib.ok()) throw std::runtime_error("cannot load " + path + " (" + lib.Error() + ")");
    return lib;
}

Library::~Library() { Unload(); }

Library::Library(Library&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)),
      m_handle(std::exchange(other.m_handle, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        Unload();
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

void* Library::Symbol(const char* name) const {
    if (!m_handle) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
    return dlsym(m_handle, name);
#endif
}

void* Library::RequiredSymbol(const char* name) const {
    void* symbol = Symbol(name);
    if (!symbol) throw std::runtime_error(m_path + " has no " + name);
    return symbol;
}

void Library::Unload() {
    if (!m_handle) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
    m_handle = nullptr;
}

}  // namespace support
