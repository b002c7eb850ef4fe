/*
 * Plays one scripted exchange over a named pipe on Windows or a Unix socket elsewhere. The
 * constructor listens before it returns, so a peer started afterwards finds the endpoint. A thread
 * then takes one peer, echoes its hello, reads one request and sends the prepared answer. The
 * request reaches the test's thread through a promise, on which Request() blocks. The destructor
 * wakes an accept still waiting and joins the thread, so a connected peer must have gone by then.
 */
#include "fake_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <future>
#include <thread>

namespace termb_test {

#ifdef _WIN32
using Handle = HANDLE;
const Handle kNone = INVALID_HANDLE_VALUE;

bool ReadAll(Handle h, char* data, std::size_t n) {
    for (DWORD got = 0; n > 0; data += got, n -= got) {
        // A read may return fewer bytes than asked for, hence the loop; zero bytes would make no
        // progress and counts as failure.
        if (!ReadFile(h, data, static_cast<DWORD>(n), &got, nullptr) || got == 0) return false;
    }
    return true;
}
bool WriteAll(Handle h, const std::string& bytes) {
    DWORD put = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
}
void Close(Handle h) {
    if (h != kNone) CloseHandle(h);
}
Handle Listen(std::uint32_t pid) {
    std::string name = "\\\\.\\pipe\\termb-sim-" + std::to_string(pid);
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536,
                            65536, 0, nullptr);
}
Handle Accept(Handle listener) {
    // A peer that connects between Listen and this call is reported as ERROR_PIPE_CONNECTED, which
    // is success here. The pipe handle itself then carries the connection.
    bool connected = ConnectNamedPipe(listener, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    return connected ? listener : kNone;
}
#else
using Handle = int;
const Handle kNone = -1;

bool ReadAll(Handle fd, char* data, std::size_t n) {
    for (ssize_t got = 0; n > 0; data += got, n -= static_cast<std::size_t>(got)) {
        if ((got = recv(fd, data, n, 0)) <= 0) return false;
    }
    return true;
}
bool WriteAll(Handle fd, const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a departed peer into an error; otherwise SIGPIPE could end the
    // test process.
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}
void Close(Handle fd) {
    if (fd != kNone) close(fd);
}
Handle Listen(std::uint32_t pid) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string name = "termb-sim-" + std::to_string(pid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name starts after a zero byte, which puts it in Linux's abstract namespace with no file
    // to remove. The length passed to bind must end exactly at the name, as further zero bytes
    // would count as part of it.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0) {
        Close(fd);
        return kNone;
    }
    return fd;
}
Handle Accept(Handle listener) { return accept(listener, nullptr, nullptr); }
#endif

namespace {
// A frame's payload; empty when the peer went.
std::string ReadFrame(Handle h) {
    unsigned char head[4];
    if (!ReadAll(h, reinterpret_cast<char*>(head), 4)) return {};
    // Little-endian: 05 01 00 00 gives 5 + 256 = 261. The top byte is widened first because
    // shifting it as an int could overflow.
    std::size_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::size_t>(head[3]) << 24;
    std::string payload(length, '\0');
    return ReadAll(h, payload.data(), length) ? payload : std::string();
}
}  // namespace

struct FakeReader::Impl {
    std::uint32_t pid = 0;
    Handle listener = kNone;
    std::promise<std::string> request;
    std::thread thread;
};

FakeReader::FakeReader(std::uint32_t pid, std::string answer) : m_impl(std::make_unique<Impl>()) {
    m_impl->pid = pid;
    m_impl->listener = Listen(pid);
    if (m_impl->listener == kNone) {
        ADD_FAILURE() << "cannot listen as the reader of process " << pid;
        // Without a value here, Request() would wait forever, as no thread is started.
        m_impl->request.set_value("");
        return;
    }
    // The thread borrows the Impl by raw pointer, so it must be joined before m_impl is destroyed.
    m_impl->thread = std::thread([impl = m_impl.get(), answer = std::move(answer)] {
        Handle peer = Accept(impl->listener);
        std::string hello = ReadFrame(peer);
        std::string framed(4, '\0');
        // Only the lowest length byte is filled in, so the echo needs a hello of at most 255
        // bytes.
        framed[0] = static_cast<char>(hello.size());
        bool ok = !hello.empty() && WriteAll(peer, framed + hello);
        std::string request = ok ? ReadFrame(peer) : std::string();
        if (!request.empty()) WriteAll(peer, answer);
        // Set on failed exchanges too, with an empty string, so Request() always wakes once the
        // thread gets here.
        impl->request.set_value(request);
        char byte;
        // Holds the connection open and drops further bytes until the peer closes its end.
        while (ReadAll(peer, &byte, 1)) {}
#ifndef _WIN32
        Close(peer);
#endif
    });
}

FakeReader::~FakeReader() {
    // A peer that never came: the wait for it ends.
#ifdef _WIN32
    std::string name = "\\\\.\\pipe\\termb-sim-" + std::to_string(m_impl->pid);
    // Connecting briefly as a client ends the wait in ConnectNamedPipe. If a peer already holds
    // the only instance, the open fails and Close ignores the result.
    Close(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
#else
    // Wakes a blocked accept; a connection already accepted is unaffected.
    shutdown(m_impl->listener, SHUT_RDWR);
#endif
    if (m_impl->thread.joinable()) m_impl->thread.join();
    Close(m_impl->listener);
}

// A promise hands out its future once, so a second call throws std::future_error.
std::string FakeReader::Request() { return m_impl->request.get_future().get(); }

}  // namespace termb_test
