#include "log_file.h"

#include <windows.h>

#include <utility>

namespace el {

std::optional<LogFile> LogFile::openForAppend(const std::string& path) {
    // Append-only access makes every write land at the end, also when other
    // processes log to the same file; readers and deleters are not locked out.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LogFile file;
    file.handle_ = h;
    return file;
}

LogFile::LogFile(LogFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

LogFile::~LogFile() { close(); }

void LogFile::close() noexcept {
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

void LogFile::write(const char* data, std::size_t size) noexcept {
    // Standard error is looked up on every write: the host may redirect it.
    HANDLE h = handle_ ? handle_ : GetStdHandle(STD_ERROR_HANDLE);
    if (!h || h == INVALID_HANDLE_VALUE) {
        return;
    }
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) {
            return;
        }
        data += written;
        size -= written;
    }
}

}  // namespace el
