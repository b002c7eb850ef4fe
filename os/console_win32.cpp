/*
 * Gives the program UTF-8 arguments and output whatever the code page. Write looks up the handle
 * on each call and then takes one of two paths: UTF-16 for a console, raw bytes for the rest.
 */
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "os/console.h"
#include "os/text.h"

namespace os {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    // argv is in the ANSI code page and may have lost characters, so the UTF-16 command line is
    // split again. The array and its strings are one block, freed by a single LocalFree.
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (!args) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Narrow(args.get()[i], CP_UTF8));
    return out;
}

// Nothing to prepare: Write itself checks for a missing handle.
void GuardStandardStreams() {}

std::optional<WriteFailure> Write(Stream stream, const std::string& utf8) {
    HANDLE h = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!h || h == INVALID_HANDLE_VALUE) {
        return WriteFailure{false,
                            std::string(stream == Stream::Out ? "standard output" : "standard error") + " is closed"};
    }
    DWORD mode = 0;
    // This call succeeds only on a console handle, which makes it the test between the two paths.
    if (GetConsoleMode(h, &mode)) {
        // A console shows UTF-16 whatever its code page.
        std::wstring text = Widen(utf8, CP_UTF8);
        for (std::size_t done = 0; done < text.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(h, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
                written == 0) {
                return WriteFailure{false, ErrorTextUtf8(GetLastError())};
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
            // Either code means the pipe's other end has closed, which sets the flag that EPIPE
            // sets on POSIX.
            return WriteFailure{error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE, ErrorTextUtf8(error)};
        }
        done += written;
    }
    return std::nullopt;
}

// False here means not known; a reader that left shows up as a failed Write.
bool OutputReaderGone() { return false; }

}  // namespace os
