// Windows side of the platform layer.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "idcard/system/platform.h"
#include "wide.h"

namespace idcard {

const char* const kRecognFile = "recogn.dll";
const char* const kElFile = "el.dll";
const char* const kSdkFile = "termb.dll";

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    // The array comes as one block that LocalFree releases. If the call fails, args is null, the
    // loop does not run and the list is empty.
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> out;
    for (int i = 0; args && i < count; ++i) out.push_back(Narrow(args.get()[i], CP_UTF8));
    return out;
}

std::string AnsiToUtf8(const std::string& ansi) { return Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

std::string GbkToUtf8(const std::string& gbk) { return Narrow(Widen(gbk, 936), CP_UTF8); }

void GuardStandardStreams() {
    // Windows hands out no handle numbers in their place: nothing to do.
}

std::optional<WriteFailure> Write(Stream stream, const std::string& utf8) {
    HANDLE h = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE when it
    // fails.
    if (!h || h == INVALID_HANDLE_VALUE) {
        return WriteFailure{false,
                            std::string(stream == Stream::Out ? "standard output" : "standard error") + " is closed"};
    }
    DWORD mode = 0;
    // Succeeds only for a console handle, which is the whole test; the mode itself is not used.
    if (GetConsoleMode(h, &mode)) {
        // A console shows UTF-16 whatever its code page.
        std::wstring text = Widen(utf8, CP_UTF8);
        for (std::size_t done = 0; done < text.size();) {
            DWORD written = 0;
            // One call may take only part of the text, so the loop goes on from done. Writing
            // nothing counts as failure, or the loop might never end.
            if (!WriteConsoleW(h, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
                written == 0) {
                return WriteFailure{false, SystemMessage(GetLastError())};
            }
            done += written;
        }
        return std::nullopt;
    }
    // A file or a pipe gets the UTF-8 bytes.
    for (std::size_t done = 0; done < utf8.size();) {
        DWORD written = 0;
        if (!WriteFile(h, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written, nullptr) ||
            written == 0) {
            DWORD error = GetLastError();
            // Both codes mean that the other end of the pipe is closed, which is reported as
            // readerGone.
            return WriteFailure{error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE, SystemMessage(error)};
        }
        done += written;
    }
    return std::nullopt;
}

bool OutputReaderGone() { return false; }

LocalTime ToLocalTime(std::time_t when) {
    LocalTime local{};
    __time64_t seconds = when;
    _localtime64_s(&local.fields, &seconds);
    // The local fields read as UTC, less the moment itself: the offset.
    std::tm copy = local.fields;
    // At UTC+8 the local fields read as UTC lie 28800 seconds ahead, giving 480 minutes. The copy
    // is needed because _mkgmtime64 may alter the fields it is given.
    local.offsetMinutes = static_cast<long>((_mkgmtime64(&copy) - seconds) / 60);
    return local;
}

std::string EnvVar(const char* name) {
    std::wstring wideName = Widen(name, CP_UTF8);
    // This size includes the terminator, while the length returned by the second call does not:
    // "abc" gives 4, then 3.
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return "";
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // If the variable grew between the calls, got is the new required size and the value is
    // dropped as empty.
    value.resize(got < size ? got : 0);
    return Narrow(value, CP_UTF8);
}

std::string LoadedLibraryPath(const char* fileName) {
    // This takes no reference on the module, so there is nothing to release.
    HMODULE module = GetModuleHandleW(Widen(fileName, CP_UTF8).c_str());
    if (!module) return "";
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return "";
        // A cut path returns the full buffer size, so only a smaller result is complete; otherwise
        // the buffer goes from 260 to 520 characters and on.
        if (got < path.size()) {
            path.resize(got);
            return Narrow(path, CP_UTF8);
        }
        path.resize(path.size() * 2);  // cut: try a larger buffer
    }
}

}  // namespace idcard
