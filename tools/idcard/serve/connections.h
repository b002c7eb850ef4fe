// How the bridge takes its connections: the accepting thread hands each to
// one gate thread, which waits (with poll, holding no worker) until its
// request has arrived whole, within a deadline for all of it; only then
// does a worker take it. A client that sends its head a byte at a time, or
// a body shorter than it says, is closed at the deadline and never holds
// a worker that a real request needs.
#ifndef IDCARD_SERVE_CONNECTIONS_H
#define IDCARD_SERVE_CONNECTIONS_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http.h"

namespace idcard::serve {

// A request as the gate let it through: its socket and the bytes read so far.
struct Arrival {
    socket_t sock = INVALID_SOCKET;
    std::string bytes;
    std::chrono::steady_clock::time_point deadline;
};

// The accepting loop's task queue: enqueue runs the accepted socket's task
// at once, on the accepting thread, and the task only admits the socket
// (Admit). shutdown closes what is still waiting and joins the workers.
class ConnectionQueue : public httplib::TaskQueue {
public:
    using Process = std::function<void(Arrival&)>;

    ConnectionQueue(Process process, std::size_t workers);
    ~ConnectionQueue() override;
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override;

    // A connection just accepted: to the gate, which owns it from now on.
    void Admit(socket_t sock);

private:
    void Gate();
    void Work();
    void Wake();

    Process m_process;
    std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::vector<Arrival> m_admitted;  // not yet seen by the gate
    std::deque<Arrival> m_ready;      // whole, for the workers
    bool m_stopping = false;
    socket_t m_wake = INVALID_SOCKET;  // a loopback datagram socket sent to itself
    std::thread m_gate;
    std::vector<std::thread> m_workers;
};

void CloseConnection(socket_t sock);

}  // namespace idcard::serve

#endif
