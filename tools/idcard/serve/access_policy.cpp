#include "idcard/serve/access_policy.h"

namespace idcard::serve {
namespace {

const Refusal kHostRefused{403, "host_not_allowed",
                           "This service answers only to 127.0.0.1, localhost or [::1] with its port."};
const Refusal kOriginRefused{403, "origin_not_allowed",
                             "This page's origin is not on the service's allow-list (--allow-origin)."};

const Refusal kNoOriginRefused{403, "origin_not_allowed",
                               "A request from another page must come with an allowed Origin (fetch or EventSource)."};

}  // namespace

Access CheckHost(const std::vector<std::string>& hosts, int port) {
    if (hosts.size() != 1 || !HostAllowed(hosts.front(), port)) return {kHostRefused, std::nullopt};
    return {};
}

Access CheckOrigin(const std::vector<std::string>& origins, const OriginPolicy& policy) {
    if (origins.empty()) return {};
    if (origins.size() != 1 || !policy.Allowed(origins.front())) return {kOriginRefused, std::nullopt};
    return {std::nullopt, origins.front()};
}

Access CheckFetchSite(const CallerHeaders& caller) {
    if (!caller.origins.empty() || caller.fetchSites.empty() || caller.path.rfind("/v1/", 0) != 0) return {};
    if (caller.fetchSites.size() == 1 && caller.fetchSites.front() == "same-origin") return {};
    return {kNoOriginRefused, std::nullopt};
}

Access CheckAccess(const CallerHeaders& caller, int port, const OriginPolicy& policy) {
    Access host = CheckHost(caller.hosts, port);
    if (host.refusal) return host;
    Access site = CheckFetchSite(caller);
    if (site.refusal) return site;
    return CheckOrigin(caller.origins, policy);
}

}  // namespace idcard::serve
