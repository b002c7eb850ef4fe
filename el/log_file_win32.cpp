#include "log_file.h"

#include <windows.h>

#include <chrono>
#include <thread>
#include <utility>

namespace el {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring toWide(const std::string& ansi) {
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n) - 1);
    return wide;
}

std::string errorText(DWORD code) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}

std::size_t writeAll(HANDLE h, const char* data, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t left = size - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, data + done, chunk, &written, nullptr) || written == 0) {
            break;
        }
        done += written;
    }
    return done;
}

bool sameFile(HANDLE a, HANDLE b) noexcept {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

void OwnedFile::close() noexcept {
    if (handle_) {
        CloseHandle(handle_);
    }
}

namespace {

// Opens (creating if needed) and keeps only a file on disk: a named pipe
// that is busy fails at once, one that is not is refused, as is a device.
std::optional<OwnedFile> openRegular(const std::string& path, DWORD access, std::string& why) {
    HANDLE h =
        CreateFileW(toWide(path).c_str(), access, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = errorText(GetLastError());
        return std::nullopt;
    }
    OwnedFile file(h);
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return std::nullopt;
    }
    return file;
}

}  // namespace

std::optional<LogFile> LogFile::open(const std::string& path, std::string& why) {
    // Append-only access makes every write land at the end, also when other
    // processes log to the same file; readers, renamers and deleters are not
    // locked out.
    std::optional<OwnedFile> file = openRegular(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, why);
    if (!file) {
        return std::nullopt;
    }
    return LogFile(std::move(*file));
}

std::size_t LogFile::write(const char* data, std::size_t size) noexcept { return writeAll(file_.get(), data, size); }

LogFile::State LogFile::state() const noexcept {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(file_.get(), FileStandardInfo, &info, sizeof info)) {
        return {0, true};
    }
    return {static_cast<std::uint64_t>(info.EndOfFile.QuadPart), info.DeletePending || info.NumberOfLinks == 0};
}

bool LogFile::isAt(const std::string& path) const noexcept {
    HANDLE named = CreateFileW(toWide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;  // gone, or being deleted
    }
    const bool same = sameFile(file_.get(), named);
    CloseHandle(named);
    return same;
}

std::optional<FileLock> FileLock::open(const std::string& path) {
    std::string why;
    std::optional<OwnedFile> file = openRegular(path, GENERIC_READ | GENERIC_WRITE, why);
    if (!file) {
        return std::nullopt;
    }
    return FileLock(std::move(*file));
}

bool FileLock::acquire() noexcept {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        OVERLAPPED at{};
        if (LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Sleep(1);
    }
}

void FileLock::release() noexcept {
    OVERLAPPED at{};
    UnlockFileEx(file_.get(), 0, 1, 0, &at);
}

std::string linkTarget(const std::string& path) {
    const std::wstring wide = toWide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    // Opened through the link: the system follows it to the file. A link to
    // a file not made yet is used as it stands.
    HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return path;
    }
    const OwnedFile file(h);
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), name.data(), static_cast<DWORD>(name.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            return path;
        }
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(n);
    }
    // "\\?\C:\logs\el.log" or "\\?\UNC\server\share\el.log".
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        name.replace(0, 8, L"\\\\");
    } else if (name.rfind(L"\\\\?\\", 0) == 0) {
        name.erase(0, 4);
    }
    // In the ANSI code page, as el's names are; a name that it cannot hold
    // is left as given.
    BOOL lossy = FALSE;
    const int size = static_cast<int>(name.size());
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy) {
        return path;
    }
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.data(), size, ansi.data(), n, nullptr, nullptr);
    return ansi;
}

bool renameFile(const std::string& from, const std::string& to) noexcept {
    if (MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

bool removeFile(const std::string& path) noexcept {
    if (DeleteFileW(toWide(path).c_str())) {
        return true;
    }
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

std::size_t writeStandardError(const char* data, std::size_t size, bool wait) noexcept {
    // Looked up on every write: the host may redirect it.
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if (!h || h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // A pipe's free room cannot be asked for without changing the host's
    // handle, so when el must not wait, a pipe gets nothing.
    if (!wait && GetFileType(h) == FILE_TYPE_PIPE) {
        return 0;
    }
    return writeAll(h, data, size);
}

}  // namespace el
