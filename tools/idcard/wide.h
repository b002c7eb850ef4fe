// UTF-16 conversions of the Windows side.
#ifndef IDCARD_WIDE_H
#define IDCARD_WIDE_H

#include <windows.h>

#include <string>

namespace idcard {

// Converts strings between a caller-chosen code page and UTF-16, calling the Windows converter
// once to measure and again to fill the result.
inline std::wstring Widen(const std::string& text, UINT codePage) {
    if (text.empty()) return {};
    // The explicit length leaves the terminator out of n; two UTF-8 bytes for é give n = 1.
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string Narrow(const std::wstring& text, UINT codePage) {
    // The API rejects a zero length, so empty text returns early.
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    // A failed measurement gives 0 and so an empty string.
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

}  // namespace idcard

#endif
