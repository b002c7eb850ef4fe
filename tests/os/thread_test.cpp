// The detection thread's pieces: a thread that runs its body once and is
// joined once, a lock its holder can take again, and a pause a stop cuts
// short.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "os/thread.h"
#include "os/thread_id.h"

namespace {

struct BodyRun {
    std::atomic<int> calls{0};
    std::atomic<unsigned long> threadId{0};
    os::StopSignal* stop = nullptr;
};

unsigned Body(void* arg) {
    auto* run = static_cast<BodyRun*>(arg);
    run->threadId = os::CurrentThreadId();
    ++run->calls;
    if (run->stop) run->stop->Set();
    return 0;
}

}  // namespace

TEST(ThreadTest, RunsTheBodyOnItsOwnThreadAndJoinsOnce) {
    os::Thread thread;
    EXPECT_FALSE(thread);
    os::StopSignal done;
    BodyRun run;
    run.stop = &done;
    ASSERT_TRUE(thread.Start(&Body, &run));
    EXPECT_TRUE(thread);
    EXPECT_TRUE(done.WaitFor(60000));
    thread.Join();
    EXPECT_FALSE(thread);
    thread.Join();  // nothing left to wait for
    EXPECT_EQ(run.calls, 1);
    EXPECT_NE(run.threadId, os::CurrentThreadId());
    EXPECT_NE(os::CurrentThreadId(), 0u);
}

TEST(ThreadTest, TheLockIsReentrant) {
    os::RecursiveLock lock;
    std::lock_guard<os::RecursiveLock> outer(lock);
    std::lock_guard<os::RecursiveLock> inner(lock);  // would deadlock if not re-entrant
    SUCCEED();
}

TEST(ThreadTest, StopSignalCutsThePauseShortUntilCleared) {
    os::StopSignal signal;
    EXPECT_FALSE(signal.WaitFor(0));
    signal.Set();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(signal.WaitFor(60000));  // already set: no wait
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(signal.WaitFor(0));  // stays set
    signal.Clear();
    EXPECT_FALSE(signal.WaitFor(1));
}
