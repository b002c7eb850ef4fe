// The requests to end a program from outside: SIGINT, SIGTERM and SIGHUP
// on POSIX; Ctrl+C, Ctrl+Break and closing the console on Windows. While a
// StopSignals lives they no longer end the process at once: the program
// asks Wait() and ends in its own time, after its clean-up (the tool stops
// detection and deinitialises the library).
//
// Create it before any thread starts (a library's among them): on POSIX
// the signals are blocked in the creating thread, every thread started
// later inherits that, and only Wait() takes them. SIGPIPE
// is ignored from then on, so that a reader of standard output that has
// gone shows up as a failed write (EPIPE) instead of ending the process.
#ifndef OS_STOP_SIGNALS_H
#define OS_STOP_SIGNALS_H

#include <chrono>
#include <optional>
#include <string>

namespace os {

class StopSignals {
public:
    StopSignals();
    // On Windows, closing the console ends the process as soon as the
    // handler returns; the handler waits (up to a few seconds) for this
    // destructor, so let it run after the clean-up.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The request that came ("SIGTERM", "Ctrl+C", ...), waiting up to
    // `wait` for one; nothing while none has come. Once one has come, every
    // later call gives it again at once. Call from the creating thread.
    std::optional<std::string> Wait(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

private:
    std::optional<std::string> m_seen;
};

}  // namespace os

#endif
