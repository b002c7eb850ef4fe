// The files behind a log: a file opened for appending without blocking, a
// lock file that processes sharing a log take to rotate it, renames and
// removals, the folder it lies in, and standard error. Writes bypass the C
// runtime's buffering and newline translation, so each line reaches the
// system in one write, byte for byte. Paths are in the ANSI code page on
// Windows.
#ifndef OS_APPEND_FILE_H
#define OS_APPEND_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace os {

#ifdef _WIN32
// Appends through two processes' handles do not come out whole under Wine,
// so a writer that shares the file takes the lock file for each write; and
// a file deleted while open keeps its name until its last handle closes, so
// IsAt cannot tell it is gone: a writer closes it and opens it again by name
// from time to time instead.
constexpr bool kAppendsNeedLock = true;
constexpr bool kDeletedFileKeepsName = true;
#else
constexpr bool kAppendsNeedLock = false;
constexpr bool kDeletedFileKeepsName = false;
#endif

// A file handle of the layer's: closed when its owner goes, moved, never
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
    explicit OwnedFile(Native handle) noexcept : m_handle(handle) {}
    OwnedFile(OwnedFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, kNone);
        }
        return *this;
    }
    ~OwnedFile() { Close(); }
    Native Get() const noexcept { return m_handle; }

private:
    void Close() noexcept;
    Native m_handle = kNone;
};

class AppendFile {
public:
    // Opens (creating if needed) a regular file for appending. Anything else
    // (a named pipe, a device, a folder) is refused without waiting, as is a
    // path that cannot be opened; why then says why.
    static std::optional<AppendFile> Open(const std::string& path, std::string& why);

    // Appends the bytes in one write where the system allows; returns how
    // many reached the file (fewer on a full disk).
    std::size_t Write(const char* data, std::size_t size) noexcept;

    struct Status {
        std::uint64_t size = 0;
        bool gone = false;  // deleted (no name left) or being deleted
    };
    Status GetStatus() const noexcept;

    // True while path still names this same file (not renamed or replaced).
    bool IsAt(const std::string& path) const noexcept;

private:
    explicit AppendFile(OwnedFile file) noexcept : m_file(std::move(file)) {}
    OwnedFile m_file;
};

// An exclusive lock over a lock file, shared with other processes: the log
// is rotated only by the process that holds it. The system drops the lock
// when its holder ends.
class FileLock {
public:
    static std::optional<FileLock> Open(const std::string& path);

    // Tries for a short while (a holder keeps it for a few renames only);
    // false when it could not be had.
    bool Acquire() noexcept;
    void Release() noexcept;

private:
    explicit FileLock(OwnedFile file) noexcept : m_file(std::move(file)) {}
    OwnedFile m_file;
};

// The file that path names: where path is a symbolic link, what it points
// at, followed to the end (a relative target taken from the link's folder),
// whether that file exists yet or not; else path as it stands.
std::string LinkTarget(const std::string& path);

// Renames from to to, replacing to; false when it cannot. Nothing at from
// counts as done.
bool RenameFile(const std::string& from, const std::string& to) noexcept;
// Removes the file; true also when there was none.
bool RemoveFile(const std::string& path) noexcept;

// Writes to standard error, where the system handle points at the time.
// With wait, as standard error always does: the call blocks while a pipe
// is full. Without, a line that cannot be written at once is dropped.
// Returns how many bytes were written.
std::size_t WriteStandardError(const char* data, std::size_t size, bool wait) noexcept;

// Creates the folder and the ones above it as needed; true when it exists.
bool MakeDirectories(const std::string& dir);

// Why lines cannot be appended to the file at utf8Path (UTF-8, unlike the
// paths above), in the system's words; nothing when they can. The file is
// created when missing, as a log writer would create it, and removed again.
// (A unit of its own: only a program that checks a log's place calls it.)
std::optional<std::string> AppendProblem(const std::string& utf8Path);

}  // namespace os

#endif
