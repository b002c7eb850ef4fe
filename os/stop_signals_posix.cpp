// POSIX side of StopSignals: the signals blocked and taken synchronously
// with sigtimedwait, so no handler runs in the middle of the library.
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "os/stop_signals.h"

namespace os {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
    }
    return "signal " + std::to_string(signal);
}

sigset_t g_previousMask;
struct sigaction g_previousPipe;

}  // namespace

StopSignals::StopSignals() {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &g_previousMask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
}

StopSignals::~StopSignals() {
    // A request that came after the last Wait is taken here: the command is
    // ending anyway, and unblocking it would end the process by the
    // signal's default action, with the signal's status instead of ours.
    Wait();
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &g_previousMask, nullptr);
}

std::optional<std::string> StopSignals::Wait(std::chrono::milliseconds wait) {
    if (m_seen) return m_seen;
    sigset_t set = StopSet();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    timespec timeout{static_cast<time_t>(seconds.count()),
                     static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
    int signal = sigtimedwait(&set, nullptr, &timeout);
    // -1: the time is up (EAGAIN) or another signal came in (EINTR).
    if (signal > 0) m_seen = SignalName(signal);
    return m_seen;
}

}  // namespace os
