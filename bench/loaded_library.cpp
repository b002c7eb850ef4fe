/*
 * Loads a shared library through the system's loader, hands out its exports by name and unloads it
 * when the object goes, so pointers taken from it must not outlive the object. The free functions
 * find a built library beside the running program.
 */
#include "loaded_library.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace bench {

LoadedLibrary::LoadedLibrary(const std::string& path) : m_path(path) {
#ifdef _WIN32
    // With this flag the library's own dependencies are looked for in its folder first, not the
    // program's; it needs a full path.
    m_handle = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
#else
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    // A constructor that throws gets no destructor call, so the destructor never sees a null
    // handle.
    if (!m_handle) throw std::runtime_error("cannot load " + path);
}

LoadedLibrary::~LoadedLibrary() {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
}

void* LoadedLibrary::Symbol(const char* name) const {
#ifdef _WIN32
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
    void* symbol = dlsym(m_handle, name);
#endif
    if (!symbol) throw std::runtime_error(m_path + " has no " + name);
    return symbol;
}

std::string ProgramDir() {
#ifdef _WIN32
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    std::string path(buf, n);
    return path.substr(0, path.find_last_of("\\/"));
#else
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no NUL, hence the explicit length; its -1 on failure gives an empty path.
    std::string path(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/'));
#endif
}

std::string BuiltLibrary(const std::string& base) {
#ifdef _WIN32
    return ProgramDir() + "\\" + base + ".dll";
#else
    return ProgramDir() + "/lib" + base + ".so";
#endif
}

}  // namespace bench
