#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "peer_channel.h"

namespace termb::channel {
namespace {

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The abstract name (no file): gone with the process that bound it.
socklen_t AddressOf(std::uint32_t pid, sockaddr_un& address) {
    std::string name = "termb-sim-" + std::to_string(pid);
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// A socket descriptor closed by the destructor.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        if (m_fd >= 0) close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return m_fd; }

private:
    const int m_fd;
};

class SocketConnection : public Connection {
public:
    explicit SocketConnection(int fd) : m_socket(fd) {}
    bool Read(void* data, std::size_t n) override {
        auto* at = static_cast<char*>(data);
        while (n > 0) {
            ssize_t got = recv(m_socket.Fd(), at, n, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            at += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool Write(const void* data, std::size_t n) override {
        const auto* at = static_cast<const char*>(data);
        while (n > 0) {
            // MSG_NOSIGNAL: a peer that has gone is an error here, not SIGPIPE.
            ssize_t put = send(m_socket.Fd(), at, n, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            at += put;
            n -= static_cast<std::size_t>(put);
        }
        return true;
    }
    void Shutdown() override { shutdown(m_socket.Fd(), SHUT_RDWR); }

private:
    Socket m_socket;
};

class SocketListener : public Listener {
public:
    explicit SocketListener(int fd) : m_socket(fd) {}
    std::unique_ptr<Connection> Accept() override {
        for (;;) {
            int fd = accept4(m_socket.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto connection = std::make_unique<SocketConnection>(fd);
                // An abstract name is open to every user: only this user's
                // processes may drive a reader that writes files as it.
                ucred peer{};
                socklen_t size = sizeof peer;
                if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) {
                    return connection;
                }
                continue;
            }
            // Shut down by Stop. Anything else (a peer that left before it
            // was taken, no descriptor free for the moment) passes: queued
            // peers must not wait for ever.
            if (errno == EINVAL) return nullptr;
            if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // On Linux, shutting a listening socket down wakes a blocked accept.
    void Stop() override { shutdown(m_socket.Fd(), SHUT_RDWR); }

private:
    Socket m_socket;
};

}  // namespace

const bool kStopAtUnload = true;

void KeepLoaded() {}

std::unique_ptr<Listener> Listen(std::uint32_t pid, std::string& why) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = Reason("socket");
        return nullptr;
    }
    auto listener = std::make_unique<SocketListener>(fd);
    sockaddr_un address{};
    socklen_t length = AddressOf(pid, address);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        why = Reason("bind");
        return nullptr;
    }
    if (listen(fd, 16) != 0) {
        why = Reason("listen");
        return nullptr;
    }
    return listener;
}

std::unique_ptr<Connection> Connect(std::uint32_t pid, std::string& why) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = Reason("socket");
        return nullptr;
    }
    auto connection = std::make_unique<SocketConnection>(fd);
    sockaddr_un address{};
    socklen_t length = AddressOf(pid, address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        why = Reason("connect");
        return nullptr;
    }
    return connection;
}

}  // namespace termb::channel
