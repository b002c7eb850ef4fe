// Who may talk to the web bridge: the Host header of every request and the
// Origin of pages, compared whole as origins are serialised (scheme, host,
// port; the default port left out).
#ifndef IDCARD_SERVE_ORIGIN_H
#define IDCARD_SERVE_ORIGIN_H

#include <optional>
#include <string>
#include <vector>

namespace idcard::serve {

// "https://pms.example", "http://127.0.0.1:8080", "http://[::1]:8080": the
// scheme and host in lower case, the port only when it is not the scheme's
// default. Nothing for anything else: a path, a query, user info, a
// trailing slash, another scheme, "null", an empty or malformed host or port.
std::optional<std::string> SerialiseOrigin(const std::string& text);

// The names a page on this machine reaches the bridge by: 127.0.0.1,
// localhost and [::1], each with the bridge's port.
std::vector<std::string> LoopbackAuthorities(int port);

// Whether a Host header names the bridge itself: one of LoopbackAuthorities,
// compared without regard to case. Anything else (another name, even one
// that resolves to 127.0.0.1, another port, no port) is refused.
bool HostAllowed(const std::string& host, int port);

class OriginPolicy {
public:
    // allowed: serialised origins; the bridge's own (http:// + each loopback
    // authority) are added.
    OriginPolicy(std::vector<std::string> allowed, int port);
    // The Origin header's value is allowed when it is one of the list,
    // byte for byte (browsers send the serialised form).
    bool Allowed(const std::string& origin) const;
    const std::vector<std::string>& List() const { return m_allowed; }

private:
    std::vector<std::string> m_allowed;
};

}  // namespace idcard::serve

#endif
