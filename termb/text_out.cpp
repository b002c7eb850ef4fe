#include "text_out.h"

#include <algorithm>
#include <cstring>

#include "host.h"

namespace termb {

bool PutText(std::string_view text, char* buf, int size) {
    if (!buf || size <= 0) return false;
    const auto room = static_cast<std::size_t>(size) - 1;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t len = host::CharLength(text, end);
        if (end + len > room) break;
        end += len;
    }
    std::memcpy(buf, text.data(), end);
    buf[end] = '\0';
    return end == text.size();
}

void PutRaw(std::string_view bytes, char* buf, int size) {
    if (!buf || size <= 0) return;
    std::memcpy(buf, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(size)));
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
