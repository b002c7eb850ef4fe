#include "bridge.h"

#include "http.h"

#include "idcard/field_tables.h"
#include "idcard/system/module.h"
#include "idcard/system/platform.h"
#include "demo_page.h"

namespace idcard::serve {
namespace {

using httplib::Request;
using httplib::Response;
using Verdict = httplib::Server::HandlerResponse;

void SendJson(Response& res, int status, const nlohmann::ordered_json& json) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void SendError(Response& res, int status, const char* code, const std::string& message) {
    SendJson(res, status, {{"error", code}, {"message", message}});
}

// What a status the library of HTTP sets by itself means, for its body.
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
    return status < 500 ? "bad_request" : "server_error";
}

// The request line and the headers as they came, CRLFs included.
std::size_t HeaderBytes(const Request& req) {
    std::size_t bytes = req.method.size() + 1 + req.target.size() + 1 + req.version.size() + 2;
    for (const auto& header : req.headers) bytes += header.first.size() + 2 + header.second.size() + 2;
    return bytes + 2;
}

// A header value for the access log: printable ASCII, cut short.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 200)) out += c >= 0x20 && c < 0x7F ? c : '?';
    return out;
}

std::string EventText(const Event& event) { return "event: " + event.name + "\ndata: " + event.data + "\n\n"; }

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

// The demo page with the labels of both field tables (the tool's own).
std::string PageWithTables() {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (int type : {RECOGN_CARD_RESIDENT, RECOGN_CARD_PERMANENT_RESIDENCE}) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const FieldName& field : TableFor(type)) rows.push_back({field.key, field.label});
        tables[TableLetter(type)] = rows;
    }
    std::string page = DemoPage();
    const std::string marker = "/*FIELD_TABLES*/";
    auto at = page.find(marker);
    if (at != std::string::npos) page.replace(at, marker.size(), tables.dump());
    return page;
}

// Page-facing headers every answer carries.
void Harden(Response& res) {
    res.set_header("Vary", "Origin");
    res.set_header("X-Content-Type-Options", "nosniff");
}

}  // namespace

void SetUpBridge(httplib::Server& server, int port, const OriginPolicy& origins, Reader& reader, EventHub& hub) {
    server.set_read_timeout(kIdleSeconds, 0);
    server.set_write_timeout(kIdleSeconds, 0);
    // One request per connection: a body the bridge did not read can never
    // be taken for the next request.
    server.set_keep_alive_max_count(1);
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_payload_max_length(kBodyLimit);
    server.set_tcp_nodelay(true);  // an event leaves at once
    // The library's default lets a second program share the port (SO_REUSEPORT,
    // or SO_REUSEADDR on Windows); the bridge's port is its own alone.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });

    // Before any route, so that a refused request never reaches the reader.
    server.set_pre_routing_handler([port, &origins](const Request& req, Response& res) {
        Harden(res);
        if (HeaderBytes(req) > kHeaderLimit) {
            SendError(res, 431, "headers_too_large", "The request line and headers exceed 8 KiB.");
            return Verdict::Handled;
        }
        if (req.get_header_value_count("Host") != 1 || !HostAllowed(req.get_header_value("Host"), port)) {
            SendError(res, 403, "host_not_allowed",
                      "This service answers only to 127.0.0.1, localhost or [::1] with its port.");
            return Verdict::Handled;
        }
        std::size_t originCount = req.get_header_value_count("Origin");
        if (originCount > 0) {
            std::string origin = req.get_header_value("Origin");
            if (originCount != 1 || !origins.Allowed(origin)) {
                SendError(res, 403, "origin_not_allowed",
                          "This page's origin is not on the service's allow-list (--allow-origin).");
                return Verdict::Handled;
            }
            res.set_header("Access-Control-Allow-Origin", origin);
        }
        if (req.method == "OPTIONS") {
            res.status = 204;
            res.set_header("Allow", "GET, POST, OPTIONS");
            if (originCount > 0) {
                res.set_header("Access-Control-Allow-Methods", "GET, POST");
                res.set_header("Access-Control-Allow-Headers", "Content-Type");
                res.set_header("Access-Control-Max-Age", "600");
                if (req.get_header_value("Access-Control-Request-Private-Network") == "true") {
                    res.set_header("Access-Control-Allow-Private-Network", "true");
                }
            }
            return Verdict::Handled;
        }
        const Route* route = RouteOf(req.path);
        if (!route) {
            SendError(res, 404, "not_found", "There is no such endpoint.");
            return Verdict::Handled;
        }
        std::string method = req.method == "HEAD" ? "GET" : req.method;
        if (method != route->method) {
            res.set_header("Allow", std::string(route->method) + ", OPTIONS");
            SendError(res, 405, "method_not_allowed", std::string("This endpoint takes ") + route->method + " only.");
            return Verdict::Handled;
        }
        auto length = ContentLength(req);
        if (req.has_header("Transfer-Encoding") || !length) {
            SendError(res, 411, "length_required", "A request body needs a Content-Length.");
            return Verdict::Handled;
        }
        if (*length > kBodyLimit) {
            SendError(res, 413, "body_too_large", "The request body exceeds 1 KiB.");
            return Verdict::Handled;
        }
        return Verdict::Unhandled;
    });

    server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
        if (!res.body.empty()) return Verdict::Unhandled;
        Harden(res);
        SendError(res, res.status, ErrorCode(res.status),
                  res.status == 404 ? "There is no such endpoint." : "The request was refused.");
        return Verdict::Handled;
    }));

    server.set_logger([](const Request& req, const Response& res) {
        std::string origin = req.has_header("Origin") ? Printable(req.get_header_value("Origin")) : "-";
        Write(Stream::Err, "idcard serve: " + Printable(req.method) + " " + Printable(req.path) + " " +
                               std::to_string(res.status) + " origin " + origin + "\n");
    });

    server.Get("/", [page = PageWithTables()](const Request&, Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                       "script-src 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'");
        res.set_content(page, "text/html; charset=utf-8");
    });

    server.Get("/v1/status", [&reader](const Request&, Response& res) {
        nlohmann::ordered_json status = {{"tool", "idcard"}, {"version", IDCARD_VERSION}};
        std::string recogn = LoadedLibraryPath(kRecognFile);
        std::string version = recogn.empty() ? "" : FileVersion(recogn);
        status["library"] = {{"file", recogn},
                             {"version", version.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(version)}};
        reader.AddStatus(status);
        SendJson(res, 200, status);
    });

    server.Post("/v1/read", [&reader](const Request& req, Response& res, const httplib::ContentReader& body) {
        // The body means nothing; it is read (at most 1 KiB) so that the
        // connection closes cleanly.
        if (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0") {
            body([](const char*, std::size_t) { return true; });
        }
        Reader::ReadResult result = reader.ReadNow();
        switch (result.outcome) {
            case Reader::Outcome::Card:
                res.set_header("Cache-Control", "no-store");
                res.set_content(result.json, "application/json; charset=utf-8");
                return;
            case Reader::Outcome::NoCard: SendError(res, 404, "no_card", result.message); return;
            case Reader::Outcome::NotReady: SendError(res, 503, "reader_not_ready", result.message); return;
            case Reader::Outcome::Failed: SendError(res, 502, "card_unreadable", result.message); return;
        }
    });

    server.Get("/v1/events", [&hub](const Request&, Response& res) {
        auto joined = hub.Join();
        if (!joined) {
            SendError(res, 503, "too_many_listeners", "16 event listeners are connected already.");
            return;
        }
        auto cursor = std::make_shared<std::uint64_t>(*joined);
        auto greeted = std::make_shared<bool>(false);
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [&hub, cursor, greeted](std::size_t, httplib::DataSink& sink) {
                if (!*greeted) {
                    *greeted = true;
                    return sink.write(": connected\n\n", 13);
                }
                EventHub::Batch batch = hub.Wait(*cursor, std::chrono::seconds(kKeepAliveSeconds));
                if (batch.ended) {
                    sink.done();
                    return true;
                }
                if (batch.lost) return false;  // too slow a reader: cut off
                std::string text;
                for (const auto& event : batch.events) text += EventText(*event);
                if (text.empty()) text = ": keep-alive\n\n";
                return sink.write(text.data(), text.size());
            },
            [&hub](bool) { hub.Leave(); });
    });
}

}  // namespace idcard::serve
