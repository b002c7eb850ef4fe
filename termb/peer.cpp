#include "peer.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "host.h"
#include "peer_channel.h"
#include "simulator.h"

namespace termb::peer {
namespace {

// Messages: each a frame, its payload's length as 4 bytes and the payload,
// every number a fixed-width little-endian field (so a 32-bit copy and a
// 64-bit one understand each other).
//   hello, both ways first:  "TSP1", u32 entry count, u32 hash of the list
//   request:  u32 entry, i32 value, u8 present, bytes
//   answer:   i32 result, bytes
// value is IntArg's argument or the buffer's size; present says that the
// caller gave a buffer or path (not null); the request's bytes are the
// path, the answer's the bytes written into the buffer.
constexpr std::size_t kHelloBytes = 12;
constexpr std::size_t kRequestHead = 9;
constexpr std::size_t kAnswerHead = 4;
// A longer path is not forwarded (no system opens one).
constexpr std::size_t kMaxPathBytes = 64 * 1024;

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

std::int32_t GetI32(std::string_view in, std::size_t at) { return static_cast<std::int32_t>(GetU32(in, at)); }

bool WriteFrame(channel::Connection& c, std::string_view payload) {
    std::string frame;
    frame.reserve(4 + payload.size());
    PutU32(frame, static_cast<std::uint32_t>(payload.size()));
    frame.append(payload);
    return c.Write(frame.data(), frame.size());
}

enum class Got { Frame, Ended, TooLong };

// A frame of at most max bytes; nothing is allocated for a longer one.
Got ReadFrame(channel::Connection& c, std::size_t max, std::string& payload) {
    char head[4];
    if (!c.Read(head, sizeof head)) return Got::Ended;
    std::uint32_t length = GetU32(std::string_view(head, sizeof head), 0);
    if (length > max) return Got::TooLong;
    payload.assign(length, '\0');
    return length == 0 || c.Read(payload.data(), length) ? Got::Frame : Got::Ended;
}

// Both sides must number the entry points alike: the same list, names and
// kinds in the same order.
std::string Hello() {
    std::uint32_t hash = 2166136261u;
    auto add = [&hash](std::string_view text) {
        for (char ch : text) {
            hash ^= static_cast<unsigned char>(ch);
            hash *= 16777619u;
        }
    };
#define TERMB_HASH_ENTRY(name, member, kind) add(#name " " #kind "\n");
    TERMB_ENTRY_POINTS(TERMB_HASH_ENTRY)
#undef TERMB_HASH_ENTRY
    std::string hello = "TSP1";
    PutU32(hello, static_cast<std::uint32_t>(kEntryCount));
    PutU32(hello, hash);
    return hello;
}

std::string Answer(int result, std::string_view bytes = {}) {
    std::string answer;
    PutU32(answer, static_cast<std::uint32_t>(result));
    answer.append(bytes);
    return answer;
}

// --- The reader instance's side -------------------------------------------

struct Request {
    std::int32_t value;
    bool present;
    std::string_view bytes;
};

// Each kind of call done here; nothing for a request that does not fit it.
std::optional<std::string> RunInt(local::Int* work, const Request& r) {
    if (!r.bytes.empty()) return std::nullopt;
    return Answer(work());
}
std::optional<std::string> RunIntArg(local::IntArg* work, const Request& r) {
    if (!r.bytes.empty()) return std::nullopt;
    return Answer(work(r.value));
}
std::optional<std::string> RunTextOf(local::Text* work, const Request& r, int size) {
    if (!r.bytes.empty()) return std::nullopt;
    std::string written;
    int result = work(TextOut::Keeping(written, r.present, size));
    return Answer(result, written);
}
std::optional<std::string> RunText(local::Text* work, const Request& r) { return RunTextOf(work, r, r.value); }
std::optional<std::string> RunBuf(local::Buf* work, const Request& r) { return RunTextOf(work, r, local::kSamIdBytes); }
std::optional<std::string> RunPath(local::Path* work, const Request& r) {
    if (!r.present && !r.bytes.empty()) return std::nullopt;
    if (r.bytes.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path(r.bytes);
    return Answer(work(r.present ? path.c_str() : nullptr));
}

std::optional<std::string> Serve(std::string_view request) {
    if (request.size() < kRequestHead) return std::nullopt;
    std::uint32_t entry = GetU32(request, 0);
    auto present = static_cast<unsigned char>(request[8]);
    if (entry >= kEntryCount || present > 1) return std::nullopt;
    Request r{GetI32(request, 4), present == 1, request.substr(kRequestHead)};
    switch (static_cast<Entry>(entry)) {
#define TERMB_SERVE_ENTRY(name, member, kind) \
    case Entry::name: return Run##kind(&local::name, r);
        TERMB_ENTRY_POINTS(TERMB_SERVE_ENTRY)
#undef TERMB_SERVE_ENTRY
    }
    return std::nullopt;
}

// One peer's calls, one at a time, until it goes or says something
// malformed (or of another build).
void Talk(channel::Connection& c) {
    const std::string hello = Hello();
    std::string payload;
    if (ReadFrame(c, kHelloBytes, payload) != Got::Frame || payload != hello || !WriteFrame(c, hello)) return;
    while (ReadFrame(c, kRequestHead + kMaxPathBytes, payload) == Got::Frame) {
        std::optional<std::string> answer;
        try {
            answer = Serve(payload);
        } catch (...) {}
        // A peer killed meanwhile fails the write; the others go on.
        if (!answer || !WriteFrame(c, *answer)) return;
    }
}

class Server {
public:
    explicit Server(std::unique_ptr<channel::Listener> listener) : m_listener(std::move(listener)) {
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~Server() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_listener->Stop();
        m_acceptor.join();
        for (Peer& p : m_peers) p.connection->Shutdown();
        for (Peer& p : m_peers) p.thread.join();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

private:
    struct Peer {
        std::unique_ptr<channel::Connection> connection;
        std::thread thread;
        bool done = false;
    };

    void AcceptLoop() {
        while (std::unique_ptr<channel::Connection> c = m_listener->Accept()) {
            std::list<Peer> finished;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping) return;
                for (auto it = m_peers.begin(); it != m_peers.end();) {
                    auto next = std::next(it);
                    if (it->done) finished.splice(finished.end(), m_peers, it);
                    it = next;
                }
                Peer& p = m_peers.emplace_back();
                p.connection = std::move(c);
                try {
                    p.thread = std::thread([this, &p] { ServePeer(p); });
                } catch (...) {
                    m_peers.pop_back();
                }
            }
            for (Peer& p : finished) p.thread.join();
        }
    }

    void ServePeer(Peer& p) {
        Talk(*p.connection);
        std::lock_guard<std::mutex> lock(m_mutex);
        p.done = true;
    }

    std::unique_ptr<channel::Listener> m_listener;
    std::mutex m_mutex;
    std::list<Peer> m_peers;  // a list: each peer's thread holds its element
    bool m_stopping = false;
    std::thread m_acceptor;
};

// Made after the simulator, so that the server (and its threads) goes
// first at unload. Where threads are not stopped at unload it is never
// destroyed: it lives as long as the process (peer_channel.h).
struct ServerSlot {
    std::unique_ptr<Server> server;
    ~ServerSlot() {
        if (!channel::kStopAtUnload) static_cast<void>(server.release());
    }
};

ServerSlot& Slot() {
    Simulator::Instance();
    static ServerSlot slot;
    return slot;
}

// --- A forwarding copy's side ---------------------------------------------

class Forwarder {
public:
    explicit Forwarder(std::uint32_t readerPid) : m_pid(readerPid) {}

    // The reader's answer, its bytes written into out; nothing when the
    // reader is gone (told once), and from then on.
    std::optional<int> Forward(Entry e, std::int32_t value, bool present, std::string_view bytes,
                               const TextOut* out) noexcept {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_gone) return std::nullopt;
        try {
            if (!m_connection && !Connect()) return std::nullopt;
            std::string request;
            PutU32(request, static_cast<std::uint32_t>(Index(e)));
            PutU32(request, static_cast<std::uint32_t>(value));
            request += static_cast<char>(present ? 1 : 0);
            request.append(bytes);
            std::string answer;
            // Never more than the caller's buffer holds.
            std::size_t room = out && out->Usable() ? static_cast<std::size_t>(out->Size()) : 0;
            const std::string at = " (at " + std::string(EntryName(e)) + ")";
            if (!WriteFrame(*m_connection, request)) return Lose(Name() + " stopped answering" + at);
            Got got = ReadFrame(*m_connection, kAnswerHead + room, answer);
            if (got == Got::Ended) return Lose(Name() + " stopped answering" + at);
            if (got == Got::TooLong || answer.size() < kAnswerHead) {
                return Lose(Name() + " gave an answer out of bounds" + at);
            }
            std::size_t written = answer.size() - kAnswerHead;
            if (written > 0) out->Write(answer.data() + kAnswerHead, written, false);
            return GetI32(answer, 0);
        } catch (...) {
            return Lose(Name() + " could not be asked (out of memory)");
        }
    }

private:
    std::string Name() const { return "the simulated reader of process " + std::to_string(m_pid); }

    bool Connect() {
        std::string why;
        m_connection = channel::Connect(m_pid, why);
        if (!m_connection) {
            Lose(std::string(kPeerEnv) + " names process " + std::to_string(m_pid) +
                 ", whose simulated reader is not there (" + why + ")");
            return false;
        }
        const std::string hello = Hello();
        std::string back;
        if (!WriteFrame(*m_connection, hello) || ReadFrame(*m_connection, kHelloBytes, back) != Got::Frame ||
            back != hello) {
            Lose(Name() + " did not take this copy (another build of the simulator?)");
            return false;
        }
        return true;
    }

    // From now on this copy answers as a reader that is gone.
    std::optional<int> Lose(const std::string& why) {
        m_gone = true;
        m_connection.reset();
        host::ReportProblem(why + "; this copy answers as a reader that is gone");
        Simulator& sim = Simulator::Instance();
        std::lock_guard<std::mutex> lock(sim.mutex);
        sim.LoseReader(why);
        return std::nullopt;
    }

    const std::uint32_t m_pid;
    std::mutex m_mutex;  // one call at a time over the one connection
    std::unique_ptr<channel::Connection> m_connection;
    bool m_gone = false;
};

// --- Which side this copy is ----------------------------------------------

enum class Mode { Local, Serving, Forwarding, Unable };
std::atomic<Mode> g_mode{Mode::Local};
std::mutex g_deciding;
std::atomic<bool> g_looked{false};       // by an SDK call
std::unique_ptr<Forwarder> g_forwarder;  // set before g_mode says Forwarding

// The process TERMB_SIM_PEER names: a decimal id, nothing else.
std::optional<std::uint32_t> PeerPid() {
    std::string text = host::EnvVar(kPeerEnv);
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t pid = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        pid = pid * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    if (pid == 0 || pid > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

// Looks at the variable, and when it names a process, settles this copy's
// side for good.
Mode LookAtVariable() {
    std::lock_guard<std::mutex> lock(g_deciding);
    Mode mode = g_mode.load();
    if (mode != Mode::Local) return mode;
    g_looked = true;
    std::optional<std::uint32_t> pid = PeerPid();
    if (!pid) return mode;
    if (*pid == static_cast<std::uint32_t>(host::ProcessId())) {
        std::string why;
        ServerSlot& slot = Slot();
        if (auto listener = channel::Listen(*pid, why)) {
            channel::KeepLoaded();
            slot.server = std::make_unique<Server>(std::move(listener));
            mode = Mode::Serving;
        } else {
            host::ReportProblem(std::string(kPeerEnv) + " names this process, but its simulated reader cannot serve (" +
                                why + "); other processes will find no reader");
            mode = Mode::Unable;
        }
    } else {
        g_forwarder = std::make_unique<Forwarder>(*pid);
        mode = Mode::Forwarding;
    }
    g_mode.store(mode);
    return mode;
}

// The forwarder when this copy forwards, else null. The environment is
// read by the first SDK call and, until the variable names a process, by
// every control call (a test sets it after the library was loaded, then
// calls simReset), never at each SDK call: a host may change its
// environment meanwhile, and reading it then is not safe.
Forwarder* Route(bool control) noexcept {
    try {
        Mode mode = g_mode.load();
        if (mode == Mode::Local && (control || !g_looked.load())) mode = LookAtVariable();
        return mode == Mode::Forwarding ? g_forwarder.get() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void Notice() noexcept { Route(true); }

int Call(Entry e, local::Int* work) noexcept {
    if (Forwarder* f = Route(false)) {
        if (auto result = f->Forward(e, 0, false, {}, nullptr)) return *result;
    }
    return work();
}

int Call(Entry e, local::IntArg* work, int value) noexcept {
    if (Forwarder* f = Route(false)) {
        if (auto result = f->Forward(e, value, false, {}, nullptr)) return *result;
    }
    return work(value);
}

int Call(Entry e, local::Text* work, TextOut out) noexcept {
    if (Forwarder* f = Route(false)) {
        if (auto result = f->Forward(e, out.Size(), out.Usable(), {}, &out)) return *result;
    }
    return work(out);
}

int Call(Entry e, local::Path* work, const char* path) noexcept {
    if (Forwarder* f = Route(false)) {
        std::string_view bytes = path ? std::string_view(path) : std::string_view();
        if (bytes.size() > kMaxPathBytes) return 0;
        if (auto result = f->Forward(e, 0, path != nullptr, bytes, nullptr)) return *result;
    }
    return work(path);
}

}  // namespace termb::peer
