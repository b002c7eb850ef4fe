#include <windows.h>

#include "os/thread.h"

namespace os {

struct RecursiveLock::Impl {
    CRITICAL_SECTION cs;
};

RecursiveLock::RecursiveLock() : m_impl(std::make_unique<Impl>()) { InitializeCriticalSection(&m_impl->cs); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&m_impl->cs); }
void RecursiveLock::lock() { EnterCriticalSection(&m_impl->cs); }
void RecursiveLock::unlock() { LeaveCriticalSection(&m_impl->cs); }

struct Thread::Impl {
    HANDLE handle = nullptr;
};

namespace {
struct StartArgs {
    Thread::Body body;
    void* arg;
    HMODULE self;  // the thread's own reference to this library
};

DWORD WINAPI ThreadEntry(LPVOID p) {
    HMODULE self = nullptr;
    DWORD code = 0;
    {
        std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(p));
        self = args->self;
        code = args->body(args->arg);
    }
    // Drops the reference and ends the thread without returning into this
    // library, which may be unloaded by then.
    if (self) FreeLibraryAndExitThread(self, code);
    return code;
}

// A new reference to the library that holds this code.
HMODULE ReferenceToSelf() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadEntry), &self);
    return self;
}
}  // namespace

Thread::Thread() : m_impl(std::make_unique<Impl>()) {}
Thread::~Thread() {
    if (m_impl->handle) CloseHandle(m_impl->handle);
}

bool Thread::Start(Body body, void* arg) {
    // Taken before the thread exists, so there is no moment at which it
    // runs without it. (Should the system refuse it, detection still runs.)
    HMODULE self = ReferenceToSelf();
    auto args = std::make_unique<StartArgs>(StartArgs{body, arg, self});
    HANDLE h = CreateThread(nullptr, 0, ThreadEntry, args.get(), 0, nullptr);
    if (!h) {
        if (self) FreeLibrary(self);
        return false;
    }
    args.release();  // the thread owns it now
    m_impl->handle = h;
    return true;
}

void Thread::Join() {
    if (!m_impl->handle) return;
    WaitForSingleObject(m_impl->handle, INFINITE);
    CloseHandle(m_impl->handle);
    m_impl->handle = nullptr;
}

Thread::operator bool() const { return m_impl->handle != nullptr; }

// On the system's slim lock and condition variable rather than the C++
// library's: mingw's std::condition_variable goes through winpthreads, whose
// timed wait costs kernel semaphores on every poll and overshoots 500 ms by
// about 2 ms (Wine), which a card laid just after a poll then waits for too.
struct StopSignal::Impl {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE cond = CONDITION_VARIABLE_INIT;
    bool set = false;
};

StopSignal::StopSignal() : m_impl(std::make_unique<Impl>()) {}
StopSignal::~StopSignal() = default;

void StopSignal::Set() {
    AcquireSRWLockExclusive(&m_impl->lock);
    m_impl->set = true;
    ReleaseSRWLockExclusive(&m_impl->lock);
    WakeAllConditionVariable(&m_impl->cond);
}

void StopSignal::Clear() {
    AcquireSRWLockExclusive(&m_impl->lock);
    m_impl->set = false;
    ReleaseSRWLockExclusive(&m_impl->lock);
}

namespace {
LONGLONG PerformanceCount() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
}  // namespace

bool StopSignal::WaitFor(unsigned ms) {
    // The deadline is kept on the performance counter: GetTickCount moves in
    // steps of up to 16 ms. A wake that is neither the signal nor the timeout
    // waits for what is left, rounded up to whole milliseconds.
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const LONGLONG deadline = PerformanceCount() + static_cast<LONGLONG>(ms) * frequency.QuadPart / 1000;
    AcquireSRWLockExclusive(&m_impl->lock);
    DWORD timeout = ms;
    while (!m_impl->set) {
        if (!SleepConditionVariableSRW(&m_impl->cond, &m_impl->lock, timeout, 0)) break;  // timed out
        const LONGLONG left = deadline - PerformanceCount();
        if (left <= 0) break;
        timeout = static_cast<DWORD>((left * 1000 + frequency.QuadPart - 1) / frequency.QuadPart);
    }
    const bool set = m_impl->set;
    ReleaseSRWLockExclusive(&m_impl->lock);
    return set;
}

}  // namespace os
