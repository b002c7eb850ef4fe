#include "checks.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge.h"
#include "idcard/serve/access_policy.h"
#include "respond.h"

namespace idcard::serve {
namespace {

using httplib::Request;
using httplib::Response;

// The request line and the headers as they came, CRLFs included.
std::size_t HeaderBytes(const Request& req) {
    std::size_t bytes = req.method.size() + 1 + req.target.size() + 1 + req.version.size() + 2;
    for (const auto& header : req.headers) bytes += header.first.size() + 2 + header.second.size() + 2;
    return bytes + 2;
}

// Every value of a header, in the order they came.
std::vector<std::string> HeaderValues(const Request& req, const char* name) {
    std::vector<std::string> values;
    std::size_t count = req.get_header_value_count(name);
    for (std::size_t i = 0; i < count; ++i) values.push_back(req.get_header_value(name, i));
    return values;
}

// A refusal of the access policy, if it made one.
bool Refused(const Access& access, Response& res) {
    if (!access.refusal) return false;
    SendError(res, access.refusal->status, access.refusal->error, access.refusal->message);
    return true;
}

// Every endpoint and the one method it takes (HEAD goes with GET). Anything
// else is answered before the library of HTTP reads a body, so that it
// reads one only for POST /v1/read, and only as long as it says.
struct Route {
    const char* path;
    const char* method;
};
const Route kRoutes[] = {{"/", "GET"}, {"/v1/status", "GET"}, {"/v1/events", "GET"}, {"/v1/read", "POST"}};

const Route* RouteOf(const std::string& path) {
    for (const Route& route : kRoutes) {
        if (path == route.path) return &route;
    }
    return nullptr;
}

// The declared body size; nothing when absent or not a number.
std::optional<unsigned long long> ContentLength(const Request& req) {
    if (!req.has_header("Content-Length")) return 0ULL;
    std::string text = req.get_header_value("Content-Length");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

}  // namespace

bool RefuseLongHeaders(const Request& req, Response& res) {
    if (HeaderBytes(req) <= kHeaderLimit) return false;
    SendError(res, 431, "headers_too_large", "The request line and headers exceed 8 KiB.");
    return true;
}

bool RefuseHost(const Request& req, Response& res, int port) {
    return Refused(CheckHost(HeaderValues(req, "Host"), port), res);
}

bool RefuseOrigin(const Request& req, Response& res, const OriginPolicy& origins) {
    CallerHeaders caller{{}, HeaderValues(req, "Origin"), HeaderValues(req, "Sec-Fetch-Site"), req.path};
    if (Refused(CheckFetchSite(caller), res)) return true;
    Access access = CheckOrigin(caller.origins, origins);
    if (Refused(access, res)) return true;
    if (access.allowOrigin) res.set_header("Access-Control-Allow-Origin", *access.allowOrigin);
    return false;
}

bool AnswerPreflight(const Request& req, Response& res) {
    if (req.method != "OPTIONS") return false;
    res.status = 204;
    res.set_header("Allow", "GET, POST, OPTIONS");
    if (req.has_header("Origin")) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        if (req.get_header_value("Access-Control-Request-Private-Network") == "true") {
            res.set_header("Access-Control-Allow-Private-Network", "true");
        }
    }
    return true;
}

bool RefuseUnknownPath(const Request& req, Response& res) {
    if (RouteOf(req.path)) return false;
    SendError(res, 404, "not_found", "There is no such endpoint.");
    return true;
}

bool RefuseWrongMethod(const Request& req, Response& res) {
    const Route* route = RouteOf(req.path);
    std::string method = req.method == "HEAD" ? "GET" : req.method;
    if (!route || method == route->method) return false;
    res.set_header("Allow", std::string(route->method) + ", OPTIONS");
    SendError(res, 405, "method_not_allowed", std::string("This endpoint takes ") + route->method + " only.");
    return true;
}

bool RefuseBody(const Request& req, Response& res) {
    // Lengths that differ leave the body's end unknown (RFC 9112, 6.3).
    std::vector<std::string> lengths = HeaderValues(req, "Content-Length");
    if (std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) != lengths.end()) {
        SendError(res, 400, "bad_request", "The request has differing Content-Length headers.");
        return true;
    }
    auto length = ContentLength(req);
    if (req.has_header("Transfer-Encoding") || !length) {
        SendError(res, 411, "length_required", "A request body needs a Content-Length.");
        return true;
    }
    if (*length > kBodyLimit) {
        SendError(res, 413, "body_too_large", "The request body exceeds 1 KiB.");
        return true;
    }
    return false;
}

bool AnswerBeforeRouting(const Request& req, Response& res, int port, const OriginPolicy& origins) {
    Harden(res);
    return RefuseLongHeaders(req, res) || RefuseHost(req, res, port) || RefuseOrigin(req, res, origins) ||
           AnswerPreflight(req, res) || RefuseUnknownPath(req, res) || RefuseWrongMethod(req, res) ||
           RefuseBody(req, res);
}

}  // namespace idcard::serve
