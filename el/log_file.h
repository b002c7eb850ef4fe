// Where log lines go: a file opened for appending, or standard error. Writes
// bypass the C runtime's buffering and newline translation, so each line
// reaches the system in one write, byte for byte.
#ifndef EL_LOG_FILE_H
#define EL_LOG_FILE_H

#include <cstddef>
#include <optional>
#include <string>

namespace el {

class LogFile {
public:
    static LogFile standardError() { return LogFile(); }

    // Opens (creating if needed) the file for appending; nothing when it
    // cannot be opened. The name is in the ANSI code page on Windows.
    static std::optional<LogFile> openForAppend(const std::string& path);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // Writes all bytes; errors are ignored, logging never fails its caller.
    void write(const char* data, std::size_t size) noexcept;

private:
    LogFile() = default;  // standard error
    void close() noexcept;

#ifdef _WIN32
    void* handle_ = nullptr;  // owned file HANDLE; null means standard error
#else
    int fd_ = -1;  // owned descriptor; -1 means standard error
#endif
};

}  // namespace el

#endif
