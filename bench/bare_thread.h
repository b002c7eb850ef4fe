// The floor under StopIdCardDiscern: a thread of the benchmark's own that
// waits in a 500 ms pause as recogn's detection thread does (the system's
// thread and its slim lock and condition variable on Windows, pthreads and
// the C++ library's on Linux), woken and joined. What stopping a thread costs
// on this system, with no SDK, no log and no library around it.
#ifndef BENCH_BARE_THREAD_H
#define BENCH_BARE_THREAD_H

#include <memory>

namespace bench {

class BareThread {
public:
    BareThread();
    ~BareThread();  // stops the thread when still running
    BareThread(const BareThread&) = delete;
    BareThread& operator=(const BareThread&) = delete;

    // Starts the thread; it pauses 500 ms at a time until stopped.
    void Start();
    // Wakes it and waits for it to end.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace bench

#endif
