// A shared library loaded by full path, as a host loads recogn, el or the
// SDK, and the functions taken from it by name: the layer's loader
// (os/library.h) with UTF-8 paths and calls that throw, for the tests, the
// stress run and the benchmarks (no test framework inside; platform_util.h
// says where the built libraries are).
#ifndef TESTS_SUPPORT_LIBRARY_H
#define TESTS_SUPPORT_LIBRARY_H

#include <string>

#include "os/library.h"

namespace support {

// A loaded library; unloaded when destroyed, moved, never copied.
class Library {
public:
    Library() = default;
    // Loads from a full path (UTF-8). On Windows with
    // LOAD_WITH_ALTERED_SEARCH_PATH, so its own dependencies come from its
    // folder, as for any host that loads it by full path. ok() tells
    // whether it loaded, Error() why not.
    explicit Library(const std::string& path);

    // As the constructor, but throws std::runtime_error when it fails.
    static Library Open(const std::string& path);

    bool ok() const { return static_cast<bool>(m_lib); }
    const std::string& Error() const { return m_error; }
    // Null when the library lacks the export or is not loaded.
    void* Symbol(const char* name) const { return m_lib.Symbol(name); }
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(Symbol(name)));
    }
    // As Get, but throws std::runtime_error for a missing export.
    template <typename Fn>
    Fn Require(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(RequiredSymbol(name)));
    }
    void Unload() { m_lib.Unload(); }

private:
    void* RequiredSymbol(const char* name) const;
    std::string m_path;
    std::string m_error;
    os::Library m_lib;
};

}  // namespace support

#endif
