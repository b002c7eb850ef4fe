// A shared library loaded by full path and its entry points: the one loader
// of recogn (the reader SDK), the tests, the stress run and the benchmarks.
#ifndef OS_LIBRARY_H
#define OS_LIBRARY_H

#include <string>
#include <utility>

namespace os {

// Why a load failed, as far as a caller acts on it.
enum class LoadFailure {
    None,         // loaded (or never tried)
    WrongFormat,  // a library for another machine or bitness
    Other,
};

class Library {
public:
    Library() = default;
    ~Library() { Unload(); }
    Library(Library&& other) noexcept
        : m_handle(std::exchange(other.m_handle, nullptr)),
          m_error(std::exchange(other.m_error, 0)),
          m_reason(std::move(other.m_reason)) {}
    Library& operator=(Library&& other) noexcept {
        if (this != &other) {
            Unload();
            m_handle = std::exchange(other.m_handle, nullptr);
            m_error = std::exchange(other.m_error, 0);
            m_reason = std::move(other.m_reason);
        }
        return *this;
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads from a full path in the system's narrow encoding (the ANSI code
    // page on Windows). On Windows with LOAD_WITH_ALTERED_SEARCH_PATH, so
    // its own dependencies are looked for in its folder; elsewhere
    // dlopen(RTLD_NOW | RTLD_LOCAL). Empty when it fails; ErrorText() then
    // says why.
    static Library Load(const char* path);
    // The same from a UTF-8 path, as a command-line program has them: on
    // Windows through the UTF-16 call, and without the system's "cannot
    // load" dialog box for a broken file.
    static Library LoadUtf8(const std::string& path);

    explicit operator bool() const { return m_handle != nullptr; }
    // Null when the library lacks the export or is not loaded.
    void* Symbol(const char* name) const;
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(Symbol(name)));
    }
    // Drops the reference; the library leaves the process with its last one.
    void Unload();

    // Why the last Load failed, in the system's words: dlerror() elsewhere
    // than Windows, the text of the error code there (GetLastError).
    std::string ErrorText() const;
    // The same in UTF-8, on Windows with the error's number
    // ("... (error 126)").
    std::string ErrorTextUtf8() const;
    // The same as a code: WrongFormat for Windows' ERROR_BAD_EXE_FORMAT
    // (193) and dlopen's "wrong ELF class".
    LoadFailure Failure() const;

private:
    void* m_handle = nullptr;
    // Why a load failed: on Windows the error code, made text only when
    // asked; elsewhere dlerror's text, which the next dl call replaces.
    unsigned long m_error = 0;
    std::string m_reason;
};

// The system's file name for a library's base name: "termb" -> "termb.dll"
// on Windows, "libtermb.so" elsewhere.
std::string LibraryFileName(const std::string& base);

// True when the library file at path (narrow encoding, as for Load) is
// loaded in this process. Takes no reference.
bool IsLoaded(const char* path);

// Full path (UTF-8) of a library loaded in this process, by its file name
// (LibraryFileName) or a versioned name of it ("libel.so" loaded as
// "libel.so.1", its SONAME); empty when it is not loaded.
std::string LoadedLibraryPath(const std::string& fileName);

}  // namespace os

#endif
