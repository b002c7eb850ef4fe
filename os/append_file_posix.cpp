#include "append_file_system.h"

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

namespace os::detail {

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

std::optional<OwnedFile> OpenRegular(const std::string& path, Use use, std::string& why) {
    // Without waiting: a named pipe without a reader fails at once.
    const int access = use == Use::Append ? O_WRONLY | O_APPEND : O_RDWR;
    OwnedFile file(::open(path.c_str(), access | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return std::nullopt;
    }
    return file;
}

}  // namespace os::detail

namespace os {

using detail::WriteAll;

void OwnedFile::Close() noexcept {
    if (m_handle >= 0) {
        ::close(m_handle);
    }
}

AppendFile::Status AppendFile::GetStatus() const noexcept {
    struct stat st {};
    if (fstat(m_file.Get(), &st) != 0) {
        return {0, true};
    }
    return {static_cast<std::uint64_t>(st.st_size), st.st_nlink == 0};
}

bool AppendFile::IsAt(const std::string& path) const noexcept {
    struct stat mine {
    }, named{};
    return fstat(m_file.Get(), &mine) == 0 && stat(path.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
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

namespace detail {
bool TryLock(int fd) noexcept { return SetLock(fd, F_WRLCK); }
void PauseBeforeRetry() noexcept { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace detail

void FileLock::Release() noexcept { SetLock(m_file.Get(), F_UNLCK); }

std::string LinkTarget(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {  // the system's own limit on a chain of links
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return at;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
        const ssize_t n = readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return path;  // changed under us: use the name as given
        }
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = at.rfind('/');
        at = target[0] == '/' || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
    }
    return path;  // a loop of links: opening it fails and says so
}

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
