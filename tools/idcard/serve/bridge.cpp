#include "bridge.h"

#include <chrono>

#include "checks.h"
#include "connections.h"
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
// or SO_REUSEADDR on Windows); the bridge's port is its own alone. Linux
// keeps SO_REUSEADDR, which there never lets a second socket bind a port
// that one listens on, and lets serve start again at once beside the
// connections of its last run still in TIME_WAIT; elsewhere (BSD, macOS) it
// would let a socket bind beside serve, so it is not set.
void OwnThePort(socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#elif defined(__linux__)
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#else
    (void)sock;
    (void)yes;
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

// A status the library of HTTP set by itself, given the bridge's body; an
// error answer carries the bridge's error and nothing else, whatever a
// handler had put in it.
Verdict AnswerLibraryError(const Request&, Response& res) {
    if (res.body.rfind("{\"error\":", 0) == 0) return Verdict::Unhandled;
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

// A connection's stream for cpp-httplib: first the bytes the gate read (the
// whole request, as a rule), then the socket itself until the request's
// deadline.
class RequestStream : public httplib::Stream {
public:
    RequestStream(Arrival& arrival, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
        : m_arrival(arrival), m_socket(arrival.sock, readSec, readUsec, writeSec, writeUsec) {}

    bool is_readable() const override {
        return m_offset < m_arrival.bytes.size() || (InTime() && m_socket.is_readable());
    }
    bool is_writable() const override { return m_socket.is_writable(); }
    ssize_t read(char* ptr, size_t size) override {
        if (m_offset < m_arrival.bytes.size()) {
            size = std::min(size, m_arrival.bytes.size() - m_offset);
            m_arrival.bytes.copy(ptr, size, m_offset);
            m_offset += size;
            return static_cast<ssize_t>(size);
        }
        return InTime() ? m_socket.read(ptr, size) : -1;
    }
    ssize_t write(const char* ptr, size_t size) override { return m_socket.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        m_socket.get_remote_ip_and_port(ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override { m_socket.get_local_ip_and_port(ip, port); }
    socket_t socket() const override { return m_arrival.sock; }

private:
    bool InTime() const { return std::chrono::steady_clock::now() < m_arrival.deadline; }

    Arrival& m_arrival;
    httplib::detail::SocketStream m_socket;
    std::size_t m_offset = 0;
};

}  // namespace

BridgeServer::BridgeServer() {
    new_task_queue = [this]() -> httplib::TaskQueue* {
        auto queue = std::make_unique<ConnectionQueue>([this](Arrival& arrival) { Serve(arrival); }, kWorkers);
        m_queue = queue.get();
        return queue.release();  // owned by the accepting loop from here
    };
}

bool BridgeServer::process_and_close_socket(socket_t sock) {
    m_queue->Admit(sock);
    return true;
}

void BridgeServer::Serve(Arrival& arrival) {
    RequestStream stream(arrival, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    bool closed = false;
    process_request(stream, true, closed, nullptr);
}

void PrepareListener(httplib::Server& server) { SetLimits(server); }

void SetUpBridge(httplib::Server& server, int port, const OriginPolicy& origins, Reader& reader, EventHub& hub) {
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
    server.Get("/v1/events", [&hub](const Request& req, Response& res) { AnswerEvents(hub, req, res); });
}

}  // namespace idcard::serve
