/*
 * Carries peer mode's byte streams over blocking named pipes. Listen makes the first pipe instance
 * and gives it to a PipeListener, whose Accept waits for a client, makes the next instance and
 * hands the connected one out as a PipeConnection. Connect opens the same name from another
 * process. Each handle is owned by a Pipe, and m_stopped is how Stop tells the accepting thread to
 * finish.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "peer_channel.h"

namespace termb::channel {
namespace {

std::string PipeName(std::uint32_t pid) { return "\\\\.\\pipe\\termb-sim-" + std::to_string(pid); }

// Reads the thread's last error, so it must be called before another Win32 call replaces it.
std::string Reason(const char* what) { return std::string(what) + ": error " + std::to_string(GetLastError()); }

// A pipe handle closed by the destructor.
class Pipe {
public:
    explicit Pipe(HANDLE h) : m_handle(h) {}
    ~Pipe() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    HANDLE Get() const { return m_handle; }
    // Hands the handle to the caller, who must close it; the destructor then finds nothing to
    // close.
    HANDLE Release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
    void Reset(HANDLE h) {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        m_handle = h;
    }

private:
    HANDLE m_handle;
};

class PipeConnection : public Connection {
public:
    explicit PipeConnection(HANDLE h) : m_pipe(h) {}
    bool Read(void* data, std::size_t n) override {
        auto* at = static_cast<char*>(data);
        while (n > 0) {
            DWORD got = 0;
            // A DWORD has 32 bits and n may have more; asking for at most 1 MiB a pass keeps the
            // cast exact. Reading 2.5 MiB takes at least three passes.
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1 << 20));
            // A byte pipe may deliver less than was asked for, hence the loop. On false, data may
            // already be partly filled.
            if (!ReadFile(m_pipe.Get(), at, want, &got, nullptr) || got == 0) return false;
            at += got;
            n -= got;
        }
        return true;
    }
    bool Write(const void* data, std::size_t n) override {
        const auto* at = static_cast<const char*>(data);
        while (n > 0) {
            DWORD put = 0;
            DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1 << 20));
            if (!WriteFile(m_pipe.Get(), at, want, &put, nullptr) || put == 0) return false;
            at += put;
            n -= put;
        }
        return true;
    }
    void Shutdown() override { CancelIoEx(m_pipe.Get(), nullptr); }

private:
    Pipe m_pipe;
};

// The first instance is made with a flag that fails if the name already exists, so a second
// listener cannot join it. Later instances must leave the flag out, since the name is then in use.
HANDLE NewInstance(const std::string& name, bool first) {
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0,
                            nullptr);
}

// Always one instance of the pipe waiting for the next peer (made before
// the connected one is handed out), so that a peer finds the name there and
// at worst waits for it (ERROR_PIPE_BUSY), never "not found".
class PipeListener : public Listener {
public:
    PipeListener(std::string name, HANDLE first) : m_name(std::move(name)), m_waiting(first) {}
    std::unique_ptr<Connection> Accept() override {
        while (!m_stopped && m_waiting.Get() != INVALID_HANDLE_VALUE) {
            // A client can connect between the making of the instance and this call. The call then
            // fails with ERROR_PIPE_CONNECTED, although the connection is good.
            bool connected = ConnectNamedPipe(m_waiting.Get(), nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            // The connection that ended the wait may be Stop's own, which must not be handed out
            // as a peer.
            if (m_stopped) return nullptr;
            if (!connected) {
                // A peer that came and went before it was taken.
                DisconnectNamedPipe(m_waiting.Get());
                continue;
            }
            // Order matters: the next instance is made while the connected one still exists, and
            // Release empties m_waiting before Reset, which would otherwise close the peer's
            // handle. If no instance can be made, this peer is still served and the next Accept
            // returns null.
            HANDLE next = NewInstance(m_name, false);
            auto connection = std::make_unique<PipeConnection>(m_waiting.Release());
            m_waiting.Reset(next);
            return connection;
        }
        return nullptr;
    }
    // Wakes ConnectNamedPipe by connecting to it.
    void Stop() override {
        // Set before the wake-up connection, so that Accept sees the flag once it is woken.
        m_stopped = true;
        Pipe wake(CreateFileA(m_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }

private:
    const std::string m_name;
    Pipe m_waiting;
    std::atomic<bool> m_stopped{false};
};

}  // namespace

const bool kStopAtUnload = false;

void KeepLoaded() {
    HMODULE self = nullptr;
    // The module is found by an address inside it, so the library's file name does not matter. PIN
    // keeps it loaded however often FreeLibrary is called.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(reinterpret_cast<const void*>(&KeepLoaded)), &self);
}

std::unique_ptr<Listener> Listen(std::uint32_t pid, std::string& why) {
    std::string name = PipeName(pid);
    HANDLE first = NewInstance(name, true);
    if (first == INVALID_HANDLE_VALUE) {
        why = Reason("CreateNamedPipe");
        return nullptr;
    }
    return std::make_unique<PipeListener>(std::move(name), first);
}

std::unique_ptr<Connection> Connect(std::uint32_t pid, std::string& why) {
    const std::string name = PipeName(pid);
    // All instances busy: the reader makes the next one at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<PipeConnection>(h);
        // Only a busy pipe is worth another try; a missing name fails at once. The deadline is
        // tested after an attempt, so at least one is made.
        if (GetLastError() != ERROR_PIPE_BUSY || std::chrono::steady_clock::now() > deadline) {
            why = Reason(("opening " + name).c_str());
            return nullptr;
        }
        // Waits up to a second for a free instance. The result is ignored because another client
        // may take that instance first; the next open decides.
        WaitNamedPipeA(name.c_str(), 1000);
    }
}

}  // namespace termb::channel
