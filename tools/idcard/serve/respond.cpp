/*
 * Builds JSON answers and their headers; SendError goes through SendJson, so errors get the same
 * caching rule and encoding as other JSON bodies.
 */
#include "respond.h"

namespace idcard::serve {

void SendJson(httplib::Response& res, int status, const nlohmann::ordered_json& json) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    res.set_content(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void SendError(httplib::Response& res, int status, const char* code, const std::string& message) {
    SendJson(res, status, {{"error", code}, {"message", message}});
}

void Harden(httplib::Response& res) {
    // Keeps a cache from reusing one origin's answer for another.
    res.set_header("Vary", "Origin");
    res.set_header("X-Content-Type-Options", "nosniff");
}

const char* ErrorCode(int status) {
    switch (status) {
        case 400: return "bad_request";
        case 404: return "not_found";
        case 405: return "method_not_allowed";
        case 411: return "length_required";
        case 413: return "body_too_large";
        case 414: return "uri_too_long";
        case 431: return "headers_too_large";
        case 503: return "unavailable";
    }
    // Unlisted statuses fall back by class: 416 gives "bad_request", 500 gives "server_error".
    return status < 500 ? "bad_request" : "server_error";
}

}  // namespace idcard::serve
