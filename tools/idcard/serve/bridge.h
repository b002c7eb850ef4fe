// The web bridge's HTTP side: the routes, the checks every request passes
// before any of them runs, and the access log.
#ifndef IDCARD_SERVE_BRIDGE_H
#define IDCARD_SERVE_BRIDGE_H

#include <string>

#include "idcard/serve/event_hub.h"
#include "idcard/serve/origin.h"
#include "reader.h"

namespace httplib {
class Server;
}

namespace idcard::serve {

// Limits of one request.
constexpr std::size_t kHeaderLimit = 8 * 1024;  // request line and headers
constexpr std::size_t kBodyLimit = 1024;
constexpr int kIdleSeconds = 5;        // a silent or idle connection is closed after this
constexpr int kKeepAliveSeconds = 15;  // a comment on the event stream this often

// The limits and socket options of a server, before it binds its port:
// a socket's options count only when they are set before its bind.
void PrepareListener(httplib::Server& server);

// Sets up routes, checks and the access log on a server listening on
// `port` (the bridge's, also on its second address), prepared before.
void SetUpBridge(httplib::Server& server, int port, const OriginPolicy& origins, Reader& reader, EventHub& hub);

}  // namespace idcard::serve

#endif
