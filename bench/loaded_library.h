// A shared library loaded by full path, as a host loads recogn or the SDK,
// and the function pointers the benchmark takes from it.
#ifndef BENCH_LOADED_LIBRARY_H
#define BENCH_LOADED_LIBRARY_H

#include <string>

namespace bench {

class LoadedLibrary {
public:
    // Throws std::runtime_error when the file cannot be loaded.
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Throws std::runtime_error for a missing export.
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    void* Symbol(const char* name) const;
    std::string m_path;
    void* m_handle = nullptr;
};

// The folder of the running program, which holds the built libraries.
std::string ProgramDir();
// "recogn" -> "recogn.dll" / "librecogn.so", inside ProgramDir().
std::string BuiltLibrary(const std::string& base);

}  // namespace bench

#endif
