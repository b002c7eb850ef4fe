// What a program needs to show the system's texts as UTF-8. Apart from
// text_win32.cpp so that recogn, which only converts, links none of it.
#include <windows.h>

#include "os/text.h"

namespace os {

std::string ErrorTextUtf8(unsigned long code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    std::string number = "error " + std::to_string(code);
    return message.empty() ? number : Narrow(message, CP_UTF8) + " (" + number + ")";
}

std::string AnsiToValidUtf8(const std::string& ansi) { return AnsiToUtf8(ansi); }

std::optional<std::string> CodePageToUtf8(const std::string& text, unsigned codePage) {
    return Narrow(Widen(text, codePage), CP_UTF8);
}

std::optional<unsigned> AnsiCodePage() { return GetACP(); }

}  // namespace os
