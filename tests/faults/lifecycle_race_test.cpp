// Starting and stopping detection from several host threads at once, and
// from inside the callback: every start is matched by exactly one stop, no
// thread is started twice or joined twice. A host that changes its
// environment meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "callback_recorder.h"
#include "fault_fixture.h"

namespace {

class LifecycleRaceTest : public FaultTest {
protected:
    void TearDown() override {
        FaultTest::TearDown();
        CallbackRecorder::Instance().Reset();
    }
};

TEST_F(LifecycleRaceTest, StartAndStopFromManyHostThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> started{0}, refused{0}, stopped{0}, notRunning{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                int start = api->DiscernIdCard(nullptr, 0);
                (start == 0 ? started : start == -1 ? refused : other)++;
                int stop = api->StopIdCardDiscern();
                (stop == 0 ? stopped : stop == -1 ? notRunning : other)++;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    if (api->StopIdCardDiscern() == 0) stopped++;

    EXPECT_EQ(other, 0);
    EXPECT_GT(started, 0);
    EXPECT_EQ(started + refused, kThreads * kRounds);
    // Each detection thread that was started ran, ended and was stopped once.
    EXPECT_EQ(stopped, started);
    EXPECT_EQ(Count(kThreadBegin), static_cast<std::size_t>(started));
    EXPECT_EQ(Count(kThreadEnd), static_cast<std::size_t>(started));
    EXPECT_EQ(Count(kStopped), static_cast<std::size_t>(stopped));
    EXPECT_EQ(Count(kAlreadyStarted), static_cast<std::size_t>(refused));
    // Nothing runs any more: the SDK sees no further calls.
    sim->ClearCallLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(sim->CallLog(), Lines{});
}

// A host thread changes its environment (as Python's os.environ does) in a
// tight loop while the library logs, from detection and from host reads:
// the log read its settings at its first line and never reads them again.
TEST_F(LifecycleRaceTest, HostChangesItsEnvironmentWhileTheLibraryLogs) {
    constexpr unsigned kNames = 1000;
    auto name = [](unsigned n) { return "RECOGN_TEST_CHURN_" + std::to_string(n); };
    auto removeAll = [&] {
        for (unsigned n = 0; n < kNames; ++n) support::SetEnv(name(n).c_str(), nullptr);
    };
    ASSERT_EQ(api->DiscernIdCard(nullptr, 0), 0);
    std::atomic<bool> done{false};
    std::thread churn([&] {
        // New names grow the environment, so that it is moved in memory
        // again and again (with a reader of it per line this crashed at
        // once); every so often they all go.
        for (unsigned i = 0; !done; ++i) {
            support::SetEnv(name(i % kNames).c_str(), std::string(i % 300, 'v').c_str());
            if (i % kNames == kNames - 1) removeAll();
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int reads = 0;
    while (std::chrono::steady_clock::now() < end) {
        api->ReadIdCard();  // logs whether the card is read or the gate refuses it
        ++reads;
    }
    done = true;
    churn.join();
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    removeAll();
    EXPECT_GE(log->Entries().size(), static_cast<std::size_t>(reads));
}

TEST_F(LifecycleRaceTest, StartFromInsideTheCallbackIsRefused) {
    // The first callback comes at once (zero-delay SDK, card on the reader),
    // possibly before DiscernIdCard has returned to the host; and the host
    // stops detection while the callback is still inside, about to start it.
    CallbackRecorder& recorder = CallbackRecorder::Instance();
    constexpr int kRounds = 20;
    std::atomic<int> innerStart{-2};
    std::atomic<bool> inside{false};
    for (int i = 0; i < kRounds; ++i) {
        recorder.Reset();
        innerStart = -2;
        inside = false;
        recorder.SetAction([&] {
            inside = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the stop begins meanwhile
            innerStart = api->DiscernIdCard(&CallbackRecorder::Callback, 2);
        });
        sim->PlaceCard(0);
        ASSERT_EQ(api->DiscernIdCard(&CallbackRecorder::Callback, 1), 0);
        while (!inside) std::this_thread::yield();
        ASSERT_EQ(WithDeadline([&] { return api->StopIdCardDiscern(); }, std::chrono::seconds(5)), 0);
        ASSERT_EQ(innerStart, -1) << "round " << i;
    }
    EXPECT_EQ(Count(kAlreadyStarted), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(Count(kThreadBegin), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(Count(kThreadEnd), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(api->StopIdCardDiscern(), -1);
}

TEST_F(LifecycleRaceTest, UnloadingTheLibraryWhileDetectionRuns) {
    // A host that unloads the library without stopping detection: the
    // thread keeps the library loaded, so the process lives on and the
    // polls go on.
    auto polls = [this] {
        const Lines calls = sim->CallLog();
        return std::count(calls.begin(), calls.end(), "Authenticate");
    };
    auto waitForPolls = [&](long n) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (polls() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return polls() >= n;
    };
    ASSERT_EQ(api->DiscernIdCard(nullptr, 0), 0);
    ASSERT_TRUE(waitForPolls(1));
    api.reset();
    recognLib.Unload();
    sim->ClearCallLog();
    EXPECT_TRUE(waitForPolls(2)) << "detection stopped polling";

    // Loaded again, it is the same library, still initialised and detecting.
    recognLib = support::Library(stage.recognPath());
    ASSERT_TRUE(recognLib.ok());
    api = std::make_unique<support::RecognApi>(recognLib);
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(api->DeinitIdCard(), 0);
    api.reset();
    recognLib.Unload();
    // The thread's reference went with it.
    EXPECT_FALSE(support::IsLoaded(stage.recognPath()));
}

}  // namespace
