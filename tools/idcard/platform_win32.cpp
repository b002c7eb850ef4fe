// Windows side of the platform layer.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform.h"
#include "wide.h"

namespace idcard {

const char* const kRecognFile = "recogn.dll";
const char* const kElFile = "el.dll";
const char* const kSdkFile = "termb.dll";

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count),
                                                       &LocalFree);
    std::vector<std::string> out;
    for (int i = 0; args && i < count; ++i) out.push_back(Narrow(args.get()[i], CP_UTF8));
    return out;
}

std::string AnsiToUtf8(const std::string& ansi) {
    return Narrow(Widen(ansi, CP_ACP), CP_UTF8);
}

std::string GbkToUtf8(const std::string& gbk) {
    return Narrow(Widen(gbk, 936), CP_UTF8);
}

void Write(Stream stream, const std::string& utf8) {
    HANDLE h = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!h || h == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(h, &mode)) {
        // A console shows UTF-16 whatever its code page.
        std::wstring text = Widen(utf8, CP_UTF8);
        WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        // A file or a pipe gets the UTF-8 bytes.
        WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

std::string EnvVar(const char* name) {
    std::wstring wideName = Widen(name, CP_UTF8);
    DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return "";
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(got < size ? got : 0);
    return Narrow(value, CP_UTF8);
}

std::string LoadedLibraryPath(const char* fileName) {
    HMODULE module = GetModuleHandleW(Widen(fileName, CP_UTF8).c_str());
    if (!module) return "";
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return "";
        if (got < path.size()) {
            path.resize(got);
            return Narrow(path, CP_UTF8);
        }
        path.resize(path.size() * 2);  // cut: try a larger buffer
    }
}

}  // namespace idcard
