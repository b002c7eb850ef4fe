#include "append_file_system.h"
#include "os/text.h"

#include <windows.h>

#include <utility>

namespace os {

namespace {
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}  // namespace

namespace detail {

std::size_t WriteAll(HANDLE h, const char* data, std::size_t size) noexcept {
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

// Opens (creating if needed) and keeps only a file on disk: a named pipe
// that is busy fails at once, one that is not is refused, as is a device.
std::optional<OwnedFile> OpenRegular(const std::string& path, Use use, std::string& why) {
    // Append-only access makes every write land at the end, also when other
    // processes log to the same file; readers, renamers and deleters are not
    // locked out.
    const DWORD access = use == Use::Append ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES : GENERIC_READ | GENERIC_WRITE;
    HANDLE h = CreateFileW(Widen(path, CP_ACP).c_str(), access, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = ErrorText(GetLastError());
        return std::nullopt;
    }
    OwnedFile file(h);
    if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return std::nullopt;
    }
    return file;
}

bool TryLock(HANDLE h) noexcept {
    OVERLAPPED at{};
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void PauseBeforeRetry() noexcept { Sleep(1); }

}  // namespace detail

using detail::WriteAll;

namespace {

bool SameFile(HANDLE a, HANDLE b) noexcept {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

void OwnedFile::Close() noexcept {
    if (m_handle) {
        CloseHandle(m_handle);
    }
}

AppendFile::Status AppendFile::GetStatus() const noexcept {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(m_file.Get(), FileStandardInfo, &info, sizeof info)) {
        return {0, true};
    }
    return {static_cast<std::uint64_t>(info.EndOfFile.QuadPart), info.DeletePending || info.NumberOfLinks == 0};
}

bool AppendFile::IsAt(const std::string& path) const noexcept {
    HANDLE named = CreateFileW(Widen(path, CP_ACP).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;  // gone, or being deleted
    }
    const bool same = SameFile(m_file.Get(), named);
    CloseHandle(named);
    return same;
}

void FileLock::Release() noexcept {
    OVERLAPPED at{};
    UnlockFileEx(m_file.Get(), 0, 1, 0, &at);
}

std::string LinkTarget(const std::string& path) {
    const std::wstring wide = Widen(path, CP_ACP);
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
        const DWORD n = GetFinalPathNameByHandleW(file.Get(), name.data(), static_cast<DWORD>(name.size()),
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

bool RenameFile(const std::string& from, const std::string& to) noexcept {
    if (MoveFileExW(Widen(from, CP_ACP).c_str(), Widen(to, CP_ACP).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return true;
    }
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

bool RemoveFile(const std::string& path) noexcept {
    if (DeleteFileW(Widen(path, CP_ACP).c_str())) {
        return true;
    }
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

std::size_t WriteStandardError(const char* data, std::size_t size, bool wait) noexcept {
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
    return WriteAll(h, data, size);
}

bool MakeDirectories(const std::string& dir) {
    // Split in UTF-16: a byte '\\' can be the second half of a GBK character.
    const std::wstring wide = Widen(dir, CP_ACP);
    for (std::size_t pos = 1; pos <= wide.size(); ++pos) {
        if (pos == wide.size() || wide[pos] == L'\\' || wide[pos] == L'/') {
            const std::wstring part = wide.substr(0, pos);
            if (part.back() != L':') {
                CreateDirectoryW(part.c_str(), nullptr);
            }
        }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return !wide.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace os
