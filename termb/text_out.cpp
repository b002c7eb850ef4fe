/*
 * Copies text to a destination of known size and cuts off what does not fit. PutText and PutRaw
 * ask Usable first and limit the length themselves, because Write does no checking of its own.
 * CopyOut works on a plain buffer and returns the whole length even when it copied less.
 */
#include "text_out.h"

#include <algorithm>
#include <cstring>

#include "host.h"

namespace termb {

void TextOut::Write(const char* data, std::size_t n, bool nul) const {
    if (m_kept) {
        // Over what an earlier write of the same call left, as in a buffer.
        std::size_t end = n + (nul ? 1 : 0);
        if (m_kept->size() < end) m_kept->resize(end);
        std::memcpy(m_kept->data(), data, n);
        if (nul) (*m_kept)[n] = '\0';
        return;
    }
    std::memcpy(m_buf, data, n);
    if (nul) m_buf[n] = '\0';
}

bool PutText(std::string_view text, const TextOut& out) {
    if (!out.Usable()) return false;
    // One byte is reserved for the NUL. With size 4 and two 2-byte characters, room is 3, so the
    // second is dropped whole.
    const auto room = static_cast<std::size_t>(out.Size()) - 1;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t len = host::CharLength(text, end);
        if (end + len > room) break;
        end += len;
    }
    out.Write(text.data(), end, true);
    return end == text.size();
}

void PutRaw(std::string_view bytes, const TextOut& out) {
    if (!out.Usable()) return;
    out.Write(bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(out.Size())), false);
}

int CopyOut(std::string_view text, char* buf, int size) {
    if (buf && size > 0) {
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(text.size());
}

}  // namespace termb
