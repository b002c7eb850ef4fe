// The channel between copies of the simulator in peer mode (peer.h), keyed
// by the process id of the reader instance: on Linux a Unix-domain socket
// with the abstract name "termb-sim-<pid>", on Windows the named pipe
// \\.\pipe\termb-sim-<pid>. Byte streams; what goes over them is peer.cpp's.
#ifndef TERMB_PEER_CHANNEL_H
#define TERMB_PEER_CHANNEL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace termb::channel {

// One end of a connection, closed by the destructor. One thread reads and
// writes; Shutdown may come from another.
class Connection {
public:
    virtual ~Connection() = default;
    // Exactly n bytes; false at the end of the stream or on an error.
    virtual bool Read(void* data, std::size_t n) = 0;
    // All n bytes; false when the other end has gone (never a signal).
    virtual bool Write(const void* data, std::size_t n) = 0;
    // Ends the connection for both sides: a Read blocked in another thread
    // returns false.
    virtual void Shutdown() = 0;
};

// The reader instance's side: peers connect to it.
class Listener {
public:
    virtual ~Listener() = default;
    // The next peer; null once Stop was called (or, on Windows, when no
    // instance of the pipe can be made).
    virtual std::unique_ptr<Connection> Accept() = 0;
    // Makes an Accept blocked in another thread return null.
    virtual void Stop() = 0;
};

// Listens for the peers of this process (pid: its own). Peers can connect
// as soon as it returns. Null with why when the system refuses.
std::unique_ptr<Listener> Listen(std::uint32_t pid, std::string& why);

// Connects to the reader instance in process pid. Null with why when
// nothing listens there (no such process, or not serving).
std::unique_ptr<Connection> Connect(std::uint32_t pid, std::string& why);

// Whether the reader instance stops its serving threads when the library
// is unloaded. POSIX: yes, its destructors stop and join them. Windows:
// no; a library that serves keeps itself loaded (KeepLoaded) and its
// threads end with the process, since waiting for a thread's end while
// the system unloads a library (loader lock held) would never return.
extern const bool kStopAtUnload;

// Keeps this library loaded until the process ends (Windows), so that
// threads left running at unload never run code that has gone; nothing to
// do where kStopAtUnload.
void KeepLoaded();

}  // namespace termb::channel

#endif
