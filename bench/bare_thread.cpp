#include "bare_thread.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace bench {

#ifdef _WIN32
struct BareThread::Impl {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE cond = CONDITION_VARIABLE_INIT;
    bool stop = false;
    HANDLE thread = nullptr;

    static DWORD WINAPI Body(LPVOID p) {
        Impl* self = static_cast<Impl*>(p);
        AcquireSRWLockExclusive(&self->lock);
        while (!self->stop) SleepConditionVariableSRW(&self->cond, &self->lock, 500, 0);
        ReleaseSRWLockExclusive(&self->lock);
        return 0;
    }
};

void BareThread::Start() {
    if (m_impl->thread) return;
    m_impl->stop = false;
    m_impl->thread = CreateThread(nullptr, 0, &Impl::Body, m_impl.get(), 0, nullptr);
    if (!m_impl->thread) throw std::runtime_error("CreateThread failed");
}

void BareThread::Stop() {
    if (!m_impl->thread) return;
    AcquireSRWLockExclusive(&m_impl->lock);
    m_impl->stop = true;
    ReleaseSRWLockExclusive(&m_impl->lock);
    WakeAllConditionVariable(&m_impl->cond);
    WaitForSingleObject(m_impl->thread, INFINITE);
    CloseHandle(m_impl->thread);
    m_impl->thread = nullptr;
}
#else
struct BareThread::Impl {
    std::mutex mutex;
    std::condition_variable cond;
    bool stop = false;
    std::thread thread;

    void Body() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) cond.wait_for(lock, std::chrono::milliseconds(500));
    }
};

void BareThread::Start() {
    if (m_impl->thread.joinable()) return;
    m_impl->stop = false;
    m_impl->thread = std::thread(&Impl::Body, m_impl.get());
}

void BareThread::Stop() {
    if (!m_impl->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stop = true;
    }
    m_impl->cond.notify_all();
    m_impl->thread.join();
}
#endif

BareThread::BareThread() : m_impl(std::make_unique<Impl>()) {}

BareThread::~BareThread() { Stop(); }

}  // namespace bench
