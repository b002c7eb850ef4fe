#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "os/thread.h"

namespace os {

struct RecursiveLock::Impl {
    std::recursive_mutex mutex;
};

RecursiveLock::RecursiveLock() : m_impl(std::make_unique<Impl>()) {}
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::lock() { m_impl->mutex.lock(); }
void RecursiveLock::unlock() { m_impl->mutex.unlock(); }

struct Thread::Impl {
    pthread_t thread{};
    bool started = false;
};

namespace {
struct StartArgs {
    Thread::Body body;
    void* arg;
    void* self;  // the thread's own reference to this library, or null
};

// A thread cannot drop its reference to the library it runs in with a
// dlclose of its own: the call would return into code that may be
// unmapped by then. The C library drops it instead, through the destructor
// of this key, which runs once the thread's body has returned and nothing
// of this library is left on its stack. Made once per loaded library and
// deleted when the library goes.
class SelfReleaseKey {
public:
    SelfReleaseKey() {
        // dlclose as the destructor: its int result is ignored.
        auto release = reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&dlclose));
        m_ok = pthread_key_create(&m_key, release) == 0;
    }
    ~SelfReleaseKey() {
        if (m_ok) pthread_key_delete(m_key);
    }
    // Hands the reference over to the C library for this thread's end.
    bool Hold(void* self) const { return m_ok && pthread_setspecific(m_key, self) == 0; }

private:
    pthread_key_t m_key{};
    bool m_ok = false;
};

const SelfReleaseKey& ReleaseKey() {
    static const SelfReleaseKey key;
    return key;
}

void* ThreadEntry(void* p) {
    std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(p));
    // Should the key refuse it, the reference is kept: the library then
    // stays loaded, which is safe.
    if (args->self) ReleaseKey().Hold(args->self);
    args->body(args->arg);
    return nullptr;
}

// A new reference to the library that holds this code; null when the
// system will not say which that is.
void* ReferenceToSelf() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ThreadEntry), &info) || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}
}  // namespace

Thread::Thread() : m_impl(std::make_unique<Impl>()) {}
Thread::~Thread() {
    if (m_impl->started) pthread_detach(m_impl->thread);
}

bool Thread::Start(Body body, void* arg) {
    ReleaseKey();  // made here, not on the new thread
    // Taken before the thread exists, so there is no moment at which it
    // runs without it. (Should the system refuse it, detection still runs.)
    auto args = std::make_unique<StartArgs>(StartArgs{body, arg, ReferenceToSelf()});
    if (pthread_create(&m_impl->thread, nullptr, ThreadEntry, args.get()) != 0) {
        if (args->self) dlclose(args->self);
        return false;
    }
    args.release();  // the thread owns it now
    m_impl->started = true;
    return true;
}

void Thread::Join() {
    if (!m_impl->started) return;
    pthread_join(m_impl->thread, nullptr);
    m_impl->started = false;
}

Thread::operator bool() const { return m_impl->started; }

struct StopSignal::Impl {
    std::mutex mutex;
    std::condition_variable cond;
    bool set = false;
};

StopSignal::StopSignal() : m_impl(std::make_unique<Impl>()) {}
StopSignal::~StopSignal() = default;

void StopSignal::Set() {
    {
        std::lock_guard<std::mutex> guard(m_impl->mutex);
        m_impl->set = true;
    }
    m_impl->cond.notify_all();
}

void StopSignal::Clear() {
    std::lock_guard<std::mutex> guard(m_impl->mutex);
    m_impl->set = false;
}

bool StopSignal::WaitFor(unsigned ms) {
    // glibc waits on the monotonic clock: the pause lasts what was asked.
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_impl->set; });
}

}  // namespace os
