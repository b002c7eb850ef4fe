// idcard serve: the card reader for web pages on this machine. Listens on
// the loopback addresses only, keeps the library initialised for its whole
// life (trying again while the reader is not there), and ends cleanly on a stop request (Ctrl+C, SIGINT, SIGTERM, SIGHUP).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "idcard/commands.h"
#include "idcard/serve/serve_command.h"
#include "idcard/stop_log.h"
#include "os/console.h"
#include "os/stop_signals.h"
#include "bridge.h"
#include "http.h"

namespace idcard {
namespace {

// The origins as given on the command line, each --allow-origin with one or
// a comma-separated list (an origin holds no comma), or a sentence why one is
// not an origin. The list form lets a single setting (the installer's
// SERVE_ORIGINS) carry several.
bool CheckOrigins(const std::vector<std::string>& given, std::vector<std::string>& serialised) {
    std::vector<std::string> origins;
    for (const std::string& value : given) {
        for (std::size_t start = 0;;) {
            std::size_t comma = value.find(',', start);
            origins.push_back(value.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    for (const std::string& origin : origins) {
        auto form = serve::SerialiseOrigin(origin);
        if (!form) {
            Complain(
                "--allow-origin takes an origin: a scheme (http or https), a host and an "
                "optional port, such as https://pms.example or http://127.0.0.1:8080, with no "
                "path and no trailing slash, not \"" +
                origin + "\".");
            return false;
        }
        serialised.push_back(*form);
    }
    return true;
}

struct Listener {
    std::unique_ptr<httplib::Server> server = std::make_unique<serve::BridgeServer>();
    std::thread thread;
};

}  // namespace

int RunServe(const ServeOptions& options) {
    std::vector<std::string> allowed;
    if (!CheckOrigins(options.allowOrigins, allowed)) return kUsage;

    os::StopSignals stop;  // before any thread starts
    serve::EventHub hub;
    serve::Reader reader(hub, options.fingerprint);
    hub.OnListenersChanged([&reader] { reader.SyncDetection(); });

    // The IPv4 loopback first: its port (chosen by the system for 0) is the
    // bridge's, taken on the IPv6 loopback too where there is one.
    Listener v4;
    Listener v6;
    serve::PrepareListener(*v4.server);
    serve::PrepareListener(*v6.server);
    int port = options.port;
    if (port == 0) {
        port = v4.server->bind_to_any_port("127.0.0.1");
    } else if (!v4.server->bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        Complain("the web service could not listen on 127.0.0.1 port " + std::to_string(options.port) +
                 "; another program may be using it (choose another with --port).");
        return kListenFailed;
    }
    bool haveV6 = v6.server->bind_to_port("::1", port);

    // The bridge serves with or without a reader: its state tells pages why
    // it cannot read, and it is tried again until it opens.
    reader.Start();
    ReaderState state = reader.State();
    if (!state.Ready()) {
        os::Write(os::Stream::Err, "idcard serve: the reader is not ready: " + state.message + " Trying again every 2 s.\n");
    }

    serve::OriginPolicy origins(allowed, port);
    serve::SetUpBridge(*v4.server, port, origins, reader, hub);
    if (haveV6) serve::SetUpBridge(*v6.server, port, origins, reader, hub);
    v4.thread = std::thread([&] { v4.server->listen_after_bind(); });
    if (haveV6) v6.thread = std::thread([&] { v6.server->listen_after_bind(); });

    std::string where = "http://127.0.0.1:" + std::to_string(port) + "/";
    if (haveV6) where += " and http://[::1]:" + std::to_string(port) + "/";
    os::Write(os::Stream::Out, "idcard serve: listening on " + where + "\n");

    std::optional<std::string> request;
    while (!(request = stop.Wait(std::chrono::seconds(1)))) {}

    // Event streams end first, so that the servers' workers are free to stop.
    hub.Stop();
    for (Listener* listener : {&v4, &v6}) {
        listener->server->stop();
        if (listener->thread.joinable()) listener->thread.join();
    }
    reader.Shutdown();
    LogEnded("serve", *request);
    os::Write(os::Stream::Out, "idcard serve: stopped\n");
    return kOk;
}

}  // namespace idcard
