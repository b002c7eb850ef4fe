#include "bridge.h"

#include "checks.h"
#include "http.h"
#include "os/console.h"
#include "respond.h"
#include "routes.h"

namespace idcard::serve {
namespace {

using httplib::Request;
using httplib::Response;
using Verdict = httplib::Server::HandlerResponse;

// The library's default lets a second program share the port (SO_REUSEPORT,
// or SO_REUSEADDR on Windows); the bridge's port is its own alone.
void OwnThePort(socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

void SetLimits(httplib::Server& server) {
    server.set_read_timeout(kIdleSeconds, 0);
    server.set_write_timeout(kIdleSeconds, 0);
    // One request per connection: a body the bridge did not read can never
    // be taken for the next request.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_payload_max_length(kBodyLimit);
    server.set_tcp_nodelay(true);  // an event leaves at once
    server.set_socket_options(OwnThePort);
}

// A status the library of HTTP set by itself, given the bridge's body.
Verdict AnswerLibraryError(const Request&, Response& res) {
    if (!res.body.empty()) return Verdict::Unhandled;
    Harden(res);
    SendError(res, res.status, ErrorCode(res.status),
              res.status == 404 ? "There is no such endpoint." : "The request was refused.");
    return Verdict::Handled;
}

// A header value for the access log: printable ASCII, cut short.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 200)) out += c >= 0x20 && c < 0x7F ? c : '?';
    return out;
}

void LogRequest(const Request& req, const Response& res) {
    std::string origin = req.has_header("Origin") ? Printable(req.get_header_value("Origin")) : "-";
    os::Write(os::Stream::Err, "idcard serve: " + Printable(req.method) + " " + Printable(req.path) + " " +
                                   std::to_string(res.status) + " origin " + origin + "\n");
}

}  // namespace

void SetUpBridge(httplib::Server& server, int port, const OriginPolicy& origins, Reader& reader, EventHub& hub) {
    SetLimits(server);
    server.set_pre_routing_handler([port, &origins](const Request& req, Response& res) {
        return AnswerBeforeRouting(req, res, port, origins) ? Verdict::Handled : Verdict::Unhandled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse(AnswerLibraryError));
    server.set_logger(LogRequest);

    server.Get("/", [page = PageWithTables()](const Request&, Response& res) { AnswerPage(page, res); });
    server.Get("/v1/status", [&reader](const Request&, Response& res) { AnswerStatus(reader, res); });
    server.Post("/v1/read", [&reader](const Request& req, Response& res, const httplib::ContentReader& body) {
        AnswerRead(reader, req, res, body);
    });
    server.Get("/v1/events", [&hub](const Request&, Response& res) { AnswerEvents(hub, res); });
}

}  // namespace idcard::serve
