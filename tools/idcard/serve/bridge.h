// The web bridge's HTTP side: the routes, the checks every request passes
// before any of them runs, and the access log.
#ifndef IDCARD_SERVE_BRIDGE_H
#define IDCARD_SERVE_BRIDGE_H

#include <memory>
#include <string>

#include "http.h"
#include "idcard/serve/event_hub.h"
#include "idcard/serve/origin.h"
#include "reader.h"

namespace idcard::serve {

// Limits of one request.
constexpr std::size_t kHeaderLimit = 8 * 1024;  // request line and headers
constexpr std::size_t kBodyLimit = 1024;
constexpr int kRequestSeconds = 3;     // a request (head and body) must arrive whole within this
constexpr int kIdleSeconds = 5;        // a stalled write is given up after this
constexpr int kKeepAliveSeconds = 15;  // a comment on the event stream this often

class ConnectionQueue;
struct Arrival;

// The HTTP server of the bridge: cpp-httplib's, with its connections taken
// whole before a worker sees them (connections.h). Enough workers for every
// event listener plus requests.
class BridgeServer : public httplib::Server {
public:
    static constexpr std::size_t kWorkers = EventHub::kMaxListeners + 8;

    BridgeServer();

private:
    bool process_and_close_socket(socket_t sock) override;
    void Serve(Arrival& arrival);

    ConnectionQueue* m_queue = nullptr;  // while listening
};

// The limits and socket options of a server, before it binds its port:
// a socket's options count only when they are set before its bind.
void PrepareListener(httplib::Server& server);

// Sets up routes, checks and the access log on a server listening on
// `port` (the bridge's, also on its second address), prepared before.
void SetUpBridge(httplib::Server& server, int port, const OriginPolicy& origins, Reader& reader, EventHub& hub);

}  // namespace idcard::serve

#endif
