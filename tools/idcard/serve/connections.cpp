#include "connections.h"

#include <algorithm>

#include "bridge.h"
#include "idcard/serve/request_gate.h"

#ifndef _WIN32
#include <poll.h>
#endif

namespace idcard::serve {
namespace {

using Clock = std::chrono::steady_clock;

// At most this many connections wait for their request at once; beyond,
// the one that has waited longest is closed. A real request arrives within
// a millisecond, so it is never the longest waiting.
constexpr std::size_t kMaxWaiting = 256;

int Poll(std::vector<pollfd>& fds, int timeoutMs) {
#ifdef _WIN32
    return WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
#else
    return ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
#endif
}

// A datagram socket on the loopback connected to itself: a byte sent to it
// wakes the gate's poll, on every system poll takes sockets only.
socket_t MakeWakeSocket() {
    socket_t sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sock == INVALID_SOCKET) return sock;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size) != 0 ||
        ::connect(sock, reinterpret_cast<sockaddr*>(&addr), size) != 0) {
        CloseConnection(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

// Reads what the socket has; false when the client closed or failed.
bool ReadSome(Arrival& arrival) {
    char buffer[4096];
    auto n = ::recv(arrival.sock, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    arrival.bytes.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool Arrived(const Arrival& arrival) { return RequestArrived(arrival.bytes, kHeaderLimit + 1, kBodyLimit); }

}  // namespace

void CloseConnection(socket_t sock) {
    httplib::detail::shutdown_socket(sock);
    httplib::detail::close_socket(sock);
}

ConnectionQueue::ConnectionQueue(Process process, std::size_t workers)
    : m_process(std::move(process)), m_wake(MakeWakeSocket()) {
    m_gate = std::thread([this] { Gate(); });
    for (std::size_t i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
}

ConnectionQueue::~ConnectionQueue() { shutdown(); }

void ConnectionQueue::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return;
        m_stopping = true;
    }
    Wake();
    m_readyChanged.notify_all();
    if (m_gate.joinable()) m_gate.join();
    for (auto& worker : m_workers) worker.join();
    for (Arrival& arrival : m_admitted) CloseConnection(arrival.sock);
    for (Arrival& arrival : m_ready) CloseConnection(arrival.sock);
    m_admitted.clear();
    m_ready.clear();
    if (m_wake != INVALID_SOCKET) CloseConnection(m_wake);
}

void ConnectionQueue::Admit(socket_t sock) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            CloseConnection(sock);
            return;
        }
        m_admitted.push_back(Arrival{sock, {}, Clock::now() + std::chrono::seconds(kRequestSeconds)});
    }
    Wake();
}

void ConnectionQueue::Wake() {
    if (m_wake != INVALID_SOCKET) ::send(m_wake, "w", 1, 0);
}

void ConnectionQueue::Gate() {
    std::vector<Arrival> waiting;  // oldest first
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) break;
            for (Arrival& arrival : m_admitted) waiting.push_back(std::move(arrival));
            m_admitted.clear();
        }
        while (waiting.size() > kMaxWaiting) {
            CloseConnection(waiting.front().sock);
            waiting.erase(waiting.begin());
        }

        fds.clear();
        fds.push_back(pollfd{m_wake, POLLIN, 0});
        auto now = Clock::now();
        auto next = now + std::chrono::seconds(1);
        for (const Arrival& arrival : waiting) {
            fds.push_back(pollfd{arrival.sock, POLLIN, 0});
            next = std::min(next, arrival.deadline);
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        // Without a wake socket, arrivals are seen at the next short poll.
        int timeout = m_wake == INVALID_SOCKET ? 10 : static_cast<int>(std::max<long long>(wait + 1, 1));
        if (Poll(fds, timeout) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            ::recv(m_wake, drain, sizeof drain, 0);
        }

        now = Clock::now();
        std::vector<Arrival> still;
        std::vector<Arrival> whole;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Arrival& arrival = waiting[i];
            bool alive = true;
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) alive = ReadSome(arrival);
            if (alive && Arrived(arrival)) {
                whole.push_back(std::move(arrival));
            } else if (!alive || now >= arrival.deadline) {
                CloseConnection(arrival.sock);  // gone, or too slow: nothing to answer
            } else {
                still.push_back(std::move(arrival));
            }
        }
        waiting.swap(still);
        if (!whole.empty()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (Arrival& arrival : whole) m_ready.push_back(std::move(arrival));
            }
            m_readyChanged.notify_all();
        }
    }
    for (Arrival& arrival : waiting) CloseConnection(arrival.sock);
}

void ConnectionQueue::Work() {
    for (;;) {
        Arrival arrival;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_readyChanged.wait(lock, [this] { return m_stopping || !m_ready.empty(); });
            if (m_stopping) return;
            arrival = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_process(arrival);
        CloseConnection(arrival.sock);
    }
}

}  // namespace idcard::serve
