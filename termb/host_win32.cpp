/*
 * Gives the simulator its Windows services: environment, folders, files, problem reports and text
 * conversion. File paths go to the ANSI Win32 calls as narrow strings, which PathFromUtf8 makes
 * from UTF-8, while TextFromUtf8 and CharLength work in code page 936. Both conversions pass
 * through UTF-16 by way of Wide and Narrow. ReadFile can give a reason for refusing; RemoveFile
 * and RemoveDir ignore failure.
 */
#include <windows.h>

#include <cstdio>

#include "host.h"

namespace termb::host {
namespace {

constexpr UINT kTextCodePage = 936;

// A handle closed when it goes out of scope.
struct File {
    HANDLE h;
    ~File() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Converts in two passes: a null output asks for the length, then the string is filled. The size
// is passed explicitly, so no terminator is counted and embedded nulls survive.
std::wstring Wide(const std::string& text, UINT codePage) {
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Measures and then fills, as Wide does. With both default-character arguments null, a character
// the code page lacks becomes the system's default character and the caller is not told.
std::string Narrow(const std::wstring& text, UINT codePage) {
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The system's text for an error code, in the ANSI code page.
std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the cast
    // of &text and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are supplied for them.
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : std::string();
    if (text) LocalFree(text);
    // System texts usually end in a full stop and a line break. Trimming lets the code follow
    // directly: "Access is denied.\r\n" for 5 becomes "Access is denied (5)".
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return (message.empty() ? "error" : message) + " (" + std::to_string(code) + ")";
}

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string EnvVar(const char* name) {
    char buf[MAX_PATH * 4];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // When the buffer is too small the call returns the size needed, not a length, so n must be
    // below 1040. Unset, empty and too long values all come back as an empty string.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string SystemTempDir() {
    char buf[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buf, buf);
    // The fallback keeps dir non-empty, which back() below requires.
    std::string dir = n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("C:\\");
    if (!IsSeparator(dir.back())) dir += '\\';
    return dir;
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool MakeDirs(const std::string& path) {
    // Runs one step past the last character so that the final part is made without a trailing
    // separator. For C:\a\b it stops at 2 (C:, skipped), 4 (C:\a) and 6 (C:\a\b).
    for (std::size_t pos = 0; pos <= path.size(); ++pos) {
        if (pos != path.size() && !IsSeparator(path[pos])) continue;
        std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == ':') continue;  // root or drive
        CreateDirectoryA(part.c_str(), nullptr);
    }
    // CreateDirectoryA also fails for a folder that exists, so its results are ignored and this
    // check decides. A plain file of that name gives false.
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& data) {
    File f{CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (f.h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The :: is needed to reach the Win32 function instead of this one. A short write counts as
    // failure.
    return ::WriteFile(f.h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t limit, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // Checked before opening, because CreateFileA refuses a folder with a plain access error that
    // would hide the real reason.
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES) {
        // Saved at once, before another system call can replace it.
        DWORD code = GetLastError();
        // A name too long or malformed for a file names none.
        bool none = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                    code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME;
        return fail(none ? "does not exist" : "cannot be read: " + SystemMessage(code));
    }
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return fail("is a folder, not a file");
    File f{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr)};
    if (f.h == INVALID_HANDLE_VALUE) return fail("cannot be read: " + SystemMessage(GetLastError()));
    LARGE_INTEGER size{};
    // Refuses a big file before reading any of it. If the size cannot be had, the loop below still
    // enforces the limit.
    if (GetFileSizeEx(f.h, &size) && static_cast<unsigned long long>(size.QuadPart) > limit) {
        return fail(TooBig(static_cast<unsigned long long>(size.QuadPart), limit));
    }
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    // At most one chunk past the limit: a file that grew since is refused too.
    while (text.size() <= limit && ::ReadFile(f.h, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    // A file of exactly limit bytes passes. With a limit of 5000 and full chunks, reading a longer
    // file stops at 8192 bytes, the size then reported.
    if (text.size() > limit) return fail(TooBig(text.size(), limit));
    return text;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

void RemoveDir(const std::string& path) { RemoveDirectoryA(path.c_str()); }

void ReportProblem(const std::string& text) {
    // el as the host loaded it; never loaded here.
    using WriteInfo = void(__cdecl*)(int, const char*, ...);
    // GetModuleHandleA finds a module already loaded and adds no reference, so there is nothing to
    // free.
    if (HMODULE el = GetModuleHandleA("el.dll")) {
        if (auto write = reinterpret_cast<WriteInfo>(reinterpret_cast<void*>(GetProcAddress(el, "elWriteInfo")))) {
            // The text goes in as an argument, so a percent sign in it is not taken for a format.
            write(2, "(%s) %s", "termb simulator", text.c_str());
            return;
        }
    }
    std::fprintf(stderr, "termb simulator: %s\n", text.c_str());
}

std::string TextFromUtf8(const std::string& utf8) { return Narrow(Wide(utf8, CP_UTF8), kTextCodePage); }

std::string PathFromUtf8(const std::string& utf8) { return Narrow(Wide(utf8, CP_UTF8), CP_ACP); }

std::size_t CharLength(std::string_view text, std::size_t pos) {
    // The test sees one byte value, and a trail byte can have a lead byte's value, so pos must be
    // the start of a character and below text.size().
    bool lead = IsDBCSLeadByteEx(kTextCodePage, static_cast<BYTE>(text[pos]));
    // A lead byte at the very end counts as 1, so stepping by the result never passes the end of
    // text.
    return lead && pos + 1 < text.size() ? 2 : 1;
}

}  // namespace termb::host
