#include "os/append_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace os {

namespace {

std::size_t WriteAll(int fd, const char* data, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Opens without waiting (a named pipe without a reader fails at once) and
// keeps only a regular file: a pipe with a reader, a device or a folder is
// refused.
std::optional<OwnedFile> OpenRegular(const std::string& path, int access, std::string& why) {
    OwnedFile file(::open(path.c_str(), access | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    return file;
}

}  // namespace

void OwnedFile::Close() noexcept {
    if (m_handle >= 0) {
        ::close(m_handle);
    }
}

std::optional<AppendFile> AppendFile::Open(const std::string& path, std::string& why) {
    std::optional<OwnedFile> file = OpenRegular(path, O_WRONLY | O_APPEND, why);
    if (!file) {
        return std::nullopt;
    }
    return AppendFile(std::move(*file));
}

std::size_t AppendFile::Write(const char* data, std::size_t size) noexcept {
    return WriteAll(m_file.get(), data, size);
}

AppendFile::Status AppendFile::GetStatus() const noexcept {
    struct stat st {};
    if (fstat(m_file.get(), &st) != 0) {
        return {0, true};
    }
    return {static_cast<std::uint64_t>(st.st_size), st.st_nlink == 0};
}

bool AppendFile::IsAt(const std::string& path) const noexcept {
    struct stat mine {
    }, named{};
    return fstat(m_file.get(), &mine) == 0 && stat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
}

std::optional<FileLock> FileLock::Open(const std::string& path) {
    std::string why;
    std::optional<OwnedFile> file = OpenRegular(path, O_RDWR, why);
    if (!file) {
        return std::nullopt;
    }
    return FileLock(std::move(*file));
}

namespace {

// Open-file-description locks belong to this descriptor alone: another
// descriptor of the same file closed elsewhere in the host leaves them be.
// Systems without them get the classic per-process record lock.
bool SetLock(int fd, short type) noexcept {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
        return true;
    }
    if (errno != EINVAL) {
        return false;
    }
#endif
    return fcntl(fd, F_SETLK, &fl) == 0;
}

}  // namespace

bool FileLock::Acquire() noexcept {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!SetLock(m_file.get(), F_WRLCK)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void FileLock::Release() noexcept { SetLock(m_file.get(), F_UNLCK); }

bool RenameFile(const std::string& from, const std::string& to) noexcept {
    return std::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT;
}

bool RemoveFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

std::size_t WriteStandardError(const char* data, std::size_t size, bool wait) noexcept {
    if (wait) {
        return WriteAll(STDERR_FILENO, data, size);
    }
    // Standard error's descriptor is the host's: it stays blocking. Each
    // piece goes only when the system says it has room, and a write of up
    // to PIPE_BUF bytes into a pipe with room does not wait.
    std::size_t done = 0;
    while (done < size) {
        pollfd p{STDERR_FILENO, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) {
            break;
        }
        const std::size_t piece = size - done < PIPE_BUF ? size - done : PIPE_BUF;
        const std::size_t n = WriteAll(STDERR_FILENO, data + done, piece);
        done += n;
        if (n < piece) {
            break;
        }
    }
    return done;
}

bool MakeDirectories(const std::string& dir) {
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            const std::string part = dir.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace os
