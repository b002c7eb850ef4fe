/*
 * Decides from the bytes received so far whether to go on waiting for a request. RequestArrived
 * finds the end of the head, AnnouncedBody reads the body length from it, and the two together
 * give the size to wait for. No state is kept, so each call scans the bytes from the start.
 */
#include "idcard/serve/request_gate.h"

#include <cctype>
#include <optional>

namespace idcard::serve {
namespace {

bool StartsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
    // Only the text is lowered, so prefix must be given in lower case.
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The body the head announces: its length, 0 when none, nothing when the
// checks will refuse it (several differing, not a number).
std::optional<std::size_t> AnnouncedBody(const std::string& bytes, std::size_t headEnd) {
    std::optional<std::string> value;
    // Starts after the request line. The CRLF before headEnd ends the last header, so find
    // succeeds for each line visited.
    for (std::size_t line = bytes.find("\r\n") + 2; line < headEnd; line = bytes.find("\r\n", line) + 2) {
        if (!StartsWithNoCase(bytes, line, "content-length:")) continue;
        std::size_t start = line + 15;
        std::string given = Trimmed(bytes.substr(start, bytes.find("\r\n", start) - start));
        if (value && *value != given) return std::nullopt;
        value = given;
    }
    if (!value) return 0;
    // Eighteen digits fit unsigned long long, so stoull cannot throw.
    if (value->empty() || value->size() > 18 || value->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoull(*value));
}

}  // namespace

bool RequestArrived(const std::string& bytes, std::size_t headLimit, std::size_t bodyLimit) {
    auto end = bytes.find("\r\n\r\n");
    if (end == std::string::npos || end + 4 > headLimit) return bytes.size() >= headLimit;
    std::size_t headEnd = end + 2;  // after the last header line's CRLF
    auto body = AnnouncedBody(bytes, headEnd);
    if (!body || *body > bodyLimit) return true;
    // The 2 is the blank line. With "POST /v1/read HTTP/1.1" and "Content-Length: 5", headEnd is
    // 43 and 50 bytes are needed.
    return bytes.size() >= headEnd + 2 + *body;
}

}  // namespace idcard::serve
