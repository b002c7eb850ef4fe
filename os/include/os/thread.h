// Threads for the reader engine: a joinable thread that keeps its library
// loaded while it runs, a re-entrant lock and a pause that a stop can cut
// short.
#ifndef OS_THREAD_H
#define OS_THREAD_H

#include <memory>

namespace os {

// A re-entrant lock: a thread that holds it may take it again.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void lock();
    void unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A joinable thread. Empty (false) until started and after Join. While it
// runs it holds a reference to the library whose code started it, so a host
// that unloads the library without stopping it first cannot pull the code
// from under it; the reference is dropped as the thread ends, outside that
// library's code (FreeLibraryAndExitThread on Windows, a thread-key
// destructor on POSIX).
class Thread {
public:
    using Body = unsigned (*)(void* arg);
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Starts body(arg) at once; false when the system refuses.
    bool Start(Body body, void* arg);
    // Waits for the thread without a time limit and releases its handle.
    void Join();
    explicit operator bool() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A pause that a stop can cut short.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    void Set();
    void Clear();
    // Waits ms milliseconds or until Set; true when set.
    bool WaitFor(unsigned ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace os

#endif
