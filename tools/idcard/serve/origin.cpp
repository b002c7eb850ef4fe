/*
 * Reduces an origin's text to one canonical spelling and matches request headers against lists
 * built from the bridge's port. SerialiseOrigin gives up at the first part that does not fit, so a
 * caller gets a canonical form or nothing. OriginPolicy gathers its list once, in the constructor,
 * and later only searches it. Host matching folds case while origin matching does not, so origins
 * handed to the policy must be serialised beforehand.
 */
#include "idcard/serve/origin.h"

#include <algorithm>
#include <cctype>

namespace idcard::serve {
namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsDigits(const std::string& text) {
    // all_of is true for an empty range, hence the separate test for empty text.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A registered name or an IPv4 address: letters, digits, '-' and '.', not
// starting or ending with a dot. (Internationalised names arrive in their
// ASCII form.)
bool IsHostName(const std::string& host) {
    if (host.empty() || host.front() == '.' || host.back() == '.') return false;
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

bool IsIpv6Literal(const std::string& inside) {
    return !inside.empty() && std::all_of(inside.begin(), inside.end(),
                                          [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

}  // namespace

std::optional<std::string> SerialiseOrigin(const std::string& text) {
    const std::string separator = "://";
    auto at = text.find(separator);
    if (at == std::string::npos) return std::nullopt;
    std::string scheme = Lower(text.substr(0, at));
    // 0 marks a scheme that is neither http nor https.
    int defaultPort = scheme == "https" ? 443 : scheme == "http" ? 80 : 0;
    if (defaultPort == 0) return std::nullopt;
    std::string authority = text.substr(at + separator.size());
    if (authority.find_first_of("/?#@\\ ") != std::string::npos) return std::nullopt;

    std::string host;
    std::string port;
    // An IPv6 address holds colons itself, so the port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos || !IsIpv6Literal(authority.substr(1, close - 1))) return std::nullopt;
        host = Lower(authority.substr(0, close + 1));
        std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else {
        auto colon = authority.find(':');
        host = Lower(authority.substr(0, colon));
        if (!IsHostName(host)) return std::nullopt;
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    std::string out = scheme + separator + host;
    if (authority.back() == ':') return std::nullopt;
    if (!port.empty()) {
        // At most five digits keep stoi from overflowing. Going through a number also drops
        // leading zeros: ":08080" becomes ":8080", and ":00443" under https disappears as the
        // default.
        if (!IsDigits(port) || port.size() > 5) return std::nullopt;
        int number = std::stoi(port);
        if (number < 1 || number > 65535) return std::nullopt;
        if (number != defaultPort) out += ":" + std::to_string(number);
    }
    return out;
}

std::vector<std::string> LoopbackAuthorities(int port) {
    std::string suffix = ":" + std::to_string(port);
    return {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
}

bool HostAllowed(const std::string& host, int port) {
    std::string given = Lower(host);
    for (const std::string& own : LoopbackAuthorities(port)) {
        if (given == own) return true;
    }
    return false;
}

OriginPolicy::OriginPolicy(std::vector<std::string> allowed, int port) : m_allowed(std::move(allowed)) {
    for (const std::string& own : LoopbackAuthorities(port)) m_allowed.push_back("http://" + own);
}

bool OriginPolicy::Allowed(const std::string& origin) const {
    return std::find(m_allowed.begin(), m_allowed.end(), origin) != m_allowed.end();
}

}  // namespace idcard::serve
