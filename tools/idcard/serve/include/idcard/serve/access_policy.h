// Who may call the web bridge, from a request's Host and Origin headers
// alone: the bridge's own names with its port (a page behind any other
// name, even one that resolves to the loopback, is refused: DNS
// rebinding), and pages of the allowed origins. No HTTP server in here, so
// that every shape of header can be tried directly.
#ifndef IDCARD_SERVE_ACCESS_POLICY_H
#define IDCARD_SERVE_ACCESS_POLICY_H

#include <optional>
#include <string>
#include <vector>

#include "idcard/serve/origin.h"

namespace idcard::serve {

// The headers that say who calls, every value of each in the order they
// came (a request may repeat a header), and the path asked for.
struct CallerHeaders {
    std::vector<std::string> hosts;
    std::vector<std::string> origins;
    std::vector<std::string> fetchSites;  // Sec-Fetch-Site: a browser says where the request comes from
    std::string path = "/v1/read";
};

// The answer to a refused request: its status and the body's "error" and
// "message".
struct Refusal {
    int status;
    const char* error;
    const char* message;
};

struct Access {
    std::optional<Refusal> refusal;          // nothing: let in
    std::optional<std::string> allowOrigin;  // let in from a page: its origin, for Access-Control-Allow-Origin
};

// Exactly one Host header, naming the bridge (HostAllowed).
Access CheckHost(const std::vector<std::string>& hosts, int port);
// No Origin header (not a page), or exactly one on the allow-list.
Access CheckOrigin(const std::vector<std::string>& origins, const OriginPolicy& policy);
// A browser's request (it says Sec-Fetch-Site) to an endpoint under /v1/
// that does not come from the bridge's own page (same-origin) must carry
// an Origin: an image, a script or a frame of another page sends none, and
// would otherwise be let in as a local program is.
Access CheckFetchSite(const CallerHeaders& caller);
// All three, the Host first, as the bridge checks them.
Access CheckAccess(const CallerHeaders& caller, int port, const OriginPolicy& policy);

}  // namespace idcard::serve

#endif
