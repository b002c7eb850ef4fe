// Helper programs started by this process and talked to over pipes: the
// child's standard input and output belong to this process, byte for byte
// (no text translation), and every wait on the child has a deadline, so a
// helper that hangs or dies never hangs its host. The child's standard
// error is inherited: whatever the helper (or a library it loads) prints
// there lands where the host's own would, as if it ran inside the host, and
// no third pipe can fill up unread and stall the helper.
//
// The child gets no console window, and no other child of this process
// inherits the pipes' handles. It does not outlive this process: on Windows
// it runs in a job object that kills it when this process ends; on POSIX
// its standard input closes then, and a helper reading it ends.
//
// The helper's side of the same pipes is in namespace os::parent below.
#ifndef OS_PROCESS_H
#define OS_PROCESS_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

struct ProcessOptions {
    // Full path of the program, UTF-8, with its extension on Windows. It is
    // never looked up in PATH or the current folder: a relative path is
    // refused.
    std::string program;
    // The arguments after the program's own name, UTF-8. The child gets them
    // exactly (on Windows quoted so that its C runtime splits them back).
    std::vector<std::string> arguments;
    // Variables (UTF-8) set in the child on top of this process's
    // environment; a name already there takes the value given here.
    std::vector<std::pair<std::string, std::string>> environment;
    // How long the destructor lets the child end by itself once its input
    // is closed, before it kills it.
    std::chrono::milliseconds exitGrace{2000};
};

// How a read, a write or a frame ended.
enum class IoStatus {
    Done,      // all of it
    Ended,     // the child closed its end of the pipe (or ended) first
    TimedOut,  // the deadline came first
    Failed,    // the system refused, or a frame was malformed: see error
};

struct IoResult {
    IoStatus status = IoStatus::Done;
    std::string error;  // why, in the system's words, when Failed
    bool Ok() const noexcept { return status == IoStatus::Done; }
};

// A frame on the pipes: its length as 4 bytes, little-endian, then that
// many bytes.
constexpr std::size_t kFrameHeaderBytes = 4;

namespace detail {
struct ProcessImpl;  // the system's handles, one kind per system

// The clock of the deadlines: steady, in milliseconds. On Windows
// GetTickCount64: std::chrono::steady_clock goes through the threads
// library's clock unit there, which would add its imports (setting the
// system time among them) to every library that starts a helper.
struct DeadlineClock {
    using duration = std::chrono::milliseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<DeadlineClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};
}  // namespace detail

// A started child. One thread may write (and close the input) while
// another reads; Wait and Terminate may come from any thread. A Process
// that was moved from may only be destroyed or assigned to.
class Process {
public:
    // Starts the program with its standard input and output on pipes to
    // this process. Nothing when it cannot be started; why then says why,
    // in the system's words where the system refused.
    static std::optional<Process> Start(const ProcessOptions& options, std::string& why);

    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    // Closes both pipes, gives the child exitGrace to end, then kills it;
    // the child is reaped either way.
    ~Process();

    unsigned long Id() const noexcept;

    // Writes all the bytes to the child's standard input. Ended when the
    // child no longer reads it. A write that did not finish may have passed
    // part of the bytes on: the conversation is broken then.
    IoResult Write(const void* data, std::size_t size, std::chrono::milliseconds timeout);
    IoResult WriteFrame(std::string_view payload, std::chrono::milliseconds timeout);

    // Reads exactly size bytes of the child's standard output. Unless Done,
    // nothing is consumed: the bytes that came are kept for the next read,
    // so a read that timed out can simply be tried again. Ended when the
    // child closed its output before size bytes came.
    IoResult Read(void* data, std::size_t size, std::chrono::milliseconds timeout);
    // Reads one frame into payload, with the same all-or-nothing rule. A
    // length above maxBytes is Failed before anything is allocated for it:
    // the child's output does not get to size this process's memory.
    IoResult ReadFrame(std::string& payload, std::size_t maxBytes, std::chrono::milliseconds timeout);

    // Closes the child's standard input: its reads see the end. Later
    // writes are Failed.
    void CloseInput() noexcept;

    // Waits for the child to end and gives its exit status; nothing when it
    // is still running at the deadline. On POSIX a child ended by a signal
    // gives 128 + the signal's number, as shells do, and -1 stands for a
    // child whose status the system did not keep (SIGCHLD ignored).
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Kills the child at once, without a chance to clean up (SIGKILL;
    // TerminateProcess with exit status 1); Wait then reports its end.
    void Terminate() noexcept;

private:
    explicit Process(std::unique_ptr<detail::ProcessImpl> impl) noexcept;
    // Reads whatever the pipe has (at least one byte) into m_pending, waiting
    // until the deadline at most.
    IoResult ReadMore(detail::DeadlineClock::time_point deadline);
    // Makes m_pending hold at least size bytes.
    IoResult Fill(std::size_t size, detail::DeadlineClock::time_point deadline);

    std::unique_ptr<detail::ProcessImpl> m_impl;
    std::string m_pending;  // read from the child, not yet handed out
};

// The helper's side: a program started by Process talking to its parent
// over its own standard input and output. These go to the system's handles
// directly, past the C runtime's buffers: do not mix them with stdio on the
// same stream. They block without a deadline (the parent keeps those) and
// give up when the parent closes its end.
namespace parent {

// Standard input and output in binary mode for code that does use stdio on
// them (Windows' C runtime would otherwise turn LF into CR LF and stop at
// Ctrl-Z); nothing to do on POSIX.
void UseBinaryStdio();

// Reads exactly size bytes of standard input; false at its end or on an
// error.
bool Read(void* data, std::size_t size);
// Writes all the bytes to standard output; false when the parent has gone.
bool Write(const void* data, std::size_t size);

// One frame; nothing at the end of input, on an error or for a length above
// maxBytes.
std::optional<std::string> ReadFrame(std::size_t maxBytes);
bool WriteFrame(std::string_view payload);

}  // namespace parent

}  // namespace os

#endif
