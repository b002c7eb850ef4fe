// Files, directories and environment for el's tests.
#ifndef EL_TEST_SCRATCH_H
#define EL_TEST_SCRATCH_H

#include <optional>
#include <string>

// A new directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // A path inside the directory (name may hold ANSI bytes on Windows).
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

// Whole file content; nothing when it cannot be opened. Paths go through the
// C runtime as bytes (the ANSI code page on Windows), as hosts pass them.
std::optional<std::string> readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Sets or clears a variable where el reads it (the process environment block
// on Windows); restores the earlier value when it goes.
class ScopedEnv {
public:
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& value);
    void clear();

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Points el's log at the null device, so that it closes the file it had
// open (a directory holding an open file cannot be removed on Windows).
void releaseLogFile();

// The calling thread's id as el writes it.
unsigned long testThreadId();

#endif
