/*
 * Converts text between code pages by way of UTF-16: Widen decodes, Narrow encodes, and the ANSI
 * and UTF-8 functions chain the two. ErrorText fetches the system's message for a code, while
 * AnsiRoundTrip rewrites a buffer in place through the thread's code page.
 */
#include <windows.h>

#include <vector>

#include "os/text.h"

namespace os {

static_assert(kAnsiCodePage == CP_ACP && kThreadAnsiCodePage == CP_THREAD_ACP && kUtf8CodePage == CP_UTF8,
              "the code pages are the system's");

std::wstring Widen(const std::string& text, unsigned from) {
    // The API rejects a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // This call only measures. With the length passed explicitly no terminator is counted, and a
    // NUL inside the text is converted like any other character.
    const int n = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(from, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& text, unsigned to) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(to, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(to, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

std::string Utf8ToAnsi(const std::string& utf8) { return Narrow(Widen(utf8, CP_UTF8), CP_ACP); }
std::string AnsiToUtf8(const std::string& ansi) { return Narrow(Widen(ansi, CP_ACP), CP_UTF8); }

std::string ErrorText(unsigned long code) {
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    // The system allocated this buffer, and it is freed only after out has its copy; it is still
    // null if no message was found.
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}

void AnsiRoundTrip(char* text, std::size_t capacity) {
    // Every ANSI code page keeps the ASCII bytes as they are, both ways.
    std::size_t length = 0;
    bool ascii = true;
    for (; text[length] != '\0'; ++length) {
        if (static_cast<unsigned char>(text[length]) >= 0x80) ascii = false;
    }
    if (ascii) return;
    // Room for the longest outcome (see kAnsiRoundTripGrowth); a conversion
    // that fails leaves the text empty.
    wchar_t stack[256];
    std::vector<wchar_t> heap;
    wchar_t* wide = stack;
    // Decoding gives at most one UTF-16 unit per byte, so length units are enough. No terminator
    // is stored, so 256 bytes still fit the stack array.
    if (length > sizeof stack / sizeof stack[0]) {
        heap.resize(length);
        wide = heap.data();
    }
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), wide, static_cast<int>(length));
    // The source is now the wide copy, so writing over text loses no unread input.
    int m =
        n > 0 ? WideCharToMultiByte(CP_THREAD_ACP, 0, wide, n, text, static_cast<int>(capacity), nullptr, nullptr) : 0;
    // With an explicit input length the API writes no terminator, so it is added here.
    text[m > 0 ? m : 0] = '\0';
}

}  // namespace os
