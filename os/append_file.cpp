#include <chrono>
#include <utility>

#include "append_file_system.h"

namespace os {

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& why) {
    std::optional<OwnedFile> file = detail::OpenRegular(path, detail::Use::Append, why);
    if (!file) {
        return std::nullopt;
    }
    return AppendFile(std::move(*file));
}

std::size_t AppendFile::Write(const char* data, std::size_t size) noexcept {
    return detail::WriteAll(m_file.Get(), data, size);
}

std::optional<FileLock> FileLock::Open(const std::string& path) {
    std::string why;
    std::optional<OwnedFile> file = detail::OpenRegular(path, detail::Use::Lock, why);
    if (!file) {
        return std::nullopt;
    }
    return FileLock(std::move(*file));
}

bool FileLock::Acquire() noexcept {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!detail::TryLock(m_file.Get())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        detail::PauseBeforeRetry();
    }
    return true;
}

}  // namespace os
