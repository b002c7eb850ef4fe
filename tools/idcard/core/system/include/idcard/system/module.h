// Loading a library file the way recogn loads the reader SDK, and reading
// what a library file says about itself, with the system's own words for
// what goes wrong. One Windows and one POSIX side.
#ifndef IDCARD_MODULE_H
#define IDCARD_MODULE_H

#include <string>
#include <vector>

namespace idcard {

// A library loaded from a full path (UTF-8) for as long as this lives: on
// Windows with LoadLibraryEx and the altered search path, so that its
// dependencies are looked for in its own folder first, elsewhere with
// dlopen(RTLD_NOW | RTLD_LOCAL). Loading one that the process holds
// already only counts one more reference to it.
class Module {
public:
    Module() = default;
    explicit Module(const std::string& path);
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // Why it did not load: the text of GetLastError with its number, or
    // dlerror's, as UTF-8.
    const std::string& Error() const { return m_error; }
    // The address of an exported name; null when there is none.
    void* Symbol(const char* name) const;

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The libraries a library file imports that cannot be found from its
// folder, also those imported by the libraries it finds there ("b.dll
// (needed by a.dll)"): Windows reads the files' import tables, since the
// system's reason ("module not found") names none. Empty on POSIX, where
// dlerror names the missing file itself.
std::vector<std::string> MissingDependencies(const std::string& path);

// The version a library file carries ("1.0.0"): its version resource on
// Windows, else its what(1) mark (VersionMark). Empty when it carries none.
std::string FileVersion(const std::string& path);

// The version in a file's first what(1) mark, "@(#)name version": its last
// word. Empty when there is none.
std::string VersionMark(const std::string& path);

}  // namespace idcard

#endif
