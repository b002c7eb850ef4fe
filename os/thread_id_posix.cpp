#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "os/thread_id.h"

namespace os {

namespace {

// gettid is a system call: each thread keeps its id, and a forked child,
// whose one thread has a new id, drops the copies.
std::atomic<unsigned> forkGeneration{0};
thread_local unsigned cachedGeneration = ~0u;
thread_local pid_t cachedThreadId = 0;

void ForgetThreadIds() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

const bool atForkRegistered = pthread_atfork(nullptr, nullptr, &ForgetThreadIds) == 0;

}  // namespace

unsigned long CurrentThreadId() {
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (cachedGeneration != generation) {
        cachedThreadId = gettid();
        cachedGeneration = generation;
    }
    return static_cast<unsigned long>(cachedThreadId);
}

}  // namespace os
