// The files behind the log: the log file itself, opened for appending
// without blocking, the lock file that processes sharing a log take to
// rotate it, and standard error. Writes bypass the C runtime's buffering
// and newline translation, so each line reaches the system in one write,
// byte for byte.
#ifndef EL_LOG_FILE_H
#define EL_LOG_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace el {

#ifdef _WIN32
// Appends through two processes' handles do not come out whole under Wine,
// so every write there takes the lock file too; and a file deleted while
// open keeps its name until its last handle closes, so the log is closed
// and opened again by name once a second rather than compared with it.
constexpr bool kLockEachWrite = true;
constexpr bool kReopenEachSecond = true;
#else
constexpr bool kLockEachWrite = false;
constexpr bool kReopenEachSecond = false;
#endif

// A file handle that el owns: closed when its owner goes, moved, never
// copied.
class OwnedFile {
public:
#ifdef _WIN32
    using Native = void*;  // HANDLE
    static constexpr Native kNone = nullptr;
#else
    using Native = int;  // descriptor
    static constexpr Native kNone = -1;
#endif
    OwnedFile() = default;
    explicit OwnedFile(Native handle) noexcept : handle_(handle) {}
    OwnedFile(OwnedFile&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    ~OwnedFile() { close(); }
    Native get() const noexcept { return handle_; }

private:
    void close() noexcept;
    Native handle_ = kNone;
};

class LogFile {
public:
    // Opens (creating if needed) a regular file for appending. Anything else
    // (a named pipe, a device, a folder) is refused without waiting, as is a
    // path that cannot be opened; why then says why. The name is in the
    // ANSI code page on Windows.
    static std::optional<LogFile> open(const std::string& path, std::string& why);

    // Appends the bytes in one write where the system allows; returns how
    // many reached the file (fewer on a full disk).
    std::size_t write(const char* data, std::size_t size) noexcept;

    struct State {
        std::uint64_t size = 0;
        bool gone = false;  // deleted (no name left) or being deleted
    };
    State state() const noexcept;

    // True while path still names this same file (not renamed or replaced).
    bool isAt(const std::string& path) const noexcept;

private:
    explicit LogFile(OwnedFile file) noexcept : file_(std::move(file)) {}
    OwnedFile file_;
};

// An exclusive lock over a lock file, shared with other processes: the log
// is rotated only by the process that holds it. The system drops the lock
// when its holder ends.
class FileLock {
public:
    static std::optional<FileLock> open(const std::string& path);

    // Tries for a short while (a holder keeps it for a few renames only);
    // false when it could not be had.
    bool acquire() noexcept;
    void release() noexcept;

private:
    explicit FileLock(OwnedFile file) noexcept : file_(std::move(file)) {}
    OwnedFile file_;
};

// The file that path names: where path is a symbolic link, what it points
// at, followed to the end (a relative target taken from the link's folder),
// whether that file exists yet or not; else path as it stands.
std::string linkTarget(const std::string& path);

// Renames from to to, replacing to; false when it cannot. Nothing at from
// counts as done.
bool renameFile(const std::string& from, const std::string& to) noexcept;
// Removes the file; true also when there was none.
bool removeFile(const std::string& path) noexcept;

// Writes to standard error, where the system handle points at the time.
// With wait, as standard error always does: the call blocks while a pipe
// is full. Without, a line that cannot be written at once is dropped.
// Returns how many bytes were written.
std::size_t writeStandardError(const char* data, std::size_t size, bool wait) noexcept;

}  // namespace el

#endif
