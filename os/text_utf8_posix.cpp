/*
 * Copies a byte string sequence by sequence into valid UTF-8, with U+FFFD in place of a byte that
 * starts no valid sequence. The two code page functions have no answer here and return nullopt.
 */
#include "os/text.h"

namespace os {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so these get
    // 0, as does a stray continuation byte.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Checked before the bytes after the lead are read, so a sequence cut off by the end of the
    // text counts as invalid.
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return length;
}

}  // namespace

std::string AnsiToValidUtf8(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (std::size_t i = 0; i < ansi.size();) {
        std::size_t n = SequenceLength(ansi, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so those after a broken lead are tried afresh: E4 41 gives
            // U+FFFD and then "A".
            ++i;
        } else {
            out.append(ansi, i, n);
            i += n;
        }
    }
    return out;
}

std::optional<std::string> CodePageToUtf8(const std::string&, unsigned) { return std::nullopt; }

std::optional<unsigned> AnsiCodePage() { return std::nullopt; }

}  // namespace os
