// Background detection through the exports.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "callback_recorder.h"
#include "host_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Event = CallbackRecorder::Event;

class DetectionTest : public HostTest {
protected:
    // Detection's lines as el writes them, a poll's repeated line folded.
    // In helper mode the helper's el writes the poll lines and this
    // process's el the detection's, each folding its own repeats: a line
    // of this process repeated across the helper's would be counted, not
    // written, so folding stays off there.
    DetectionTest() {
        if (!HelperMode()) fold.Clear();
    }
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        recorder().Reset();
        InitQuietly();
        sim->PlaceCard(-1);  // an empty reader to begin with
    }
    void TearDown() override {
        HostTest::TearDown();
        recorder().Reset();
    }

    static CallbackRecorder& recorder() { return CallbackRecorder::Instance(); }
    int Start(int userData) { return api->DiscernIdCard(&CallbackRecorder::Callback, userData); }

    // Position of the first entry equal to line, or -1.
    int IndexOf(const std::string& line) {
        Lines entries = log->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == line) return static_cast<int>(i);
        }
        return -1;
    }
    // Lays the first card on the empty reader between two polls. A poll of
    // an empty reader with an empty record is Authenticate, then
    // Read_Content; a card laid between the two is read by the second
    // without the first having found it, and found again by the next
    // poll's Authenticate: two callbacks for one card. The helper's round
    // trips widen that window enough for a test to hit it, so the card is
    // laid just after a poll has ended, at the start of the pause before
    // the next (seeing the two counts equal is not enough: a poll can start
    // between that look and the card).
    void PlaceBetweenPolls(int index) {
        auto reads = [this] {
            Lines calls = sim->CallLog();
            return std::count(calls.begin(), calls.end(), "Read_Content(2)");
        };
        const auto before = reads();
        auto deadline = Clock::now() + 2s;
        while (reads() == before && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        sim->PlaceCard(index);
    }
    // Waits until the SDK has seen n more Authenticate calls than now.
    void WaitForPolls(std::size_t n) {
        auto count = [&] {
            Lines calls = sim->CallLog();
            return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "Authenticate"));
        };
        std::size_t target = count() + n;
        auto deadline = Clock::now() + 5s;
        while (count() < target && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        ASSERT_GE(count(), target);
    }
};

TEST_F(DetectionTest, OneCallbackPerPlacement) {
    ASSERT_EQ(Start(7), 0);
    WaitForPolls(1);
    EXPECT_TRUE(recorder().Events().empty());

    PlaceBetweenPolls(0);
    ASSERT_TRUE(recorder().WaitFor(1));
    // The card stays: later polls fail at the gate, no more callbacks.
    WaitForPolls(2);
    EXPECT_EQ(recorder().Events(), (std::vector<Event>{{1, 7}}));
    EXPECT_GE(Count(kAuthFailed), 1u);

    sim->PlaceCard(0);
    ASSERT_TRUE(recorder().WaitFor(2));
    EXPECT_EQ(recorder().Events(), (std::vector<Event>{{1, 7}, {1, 7}}));

    ASSERT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(IndexOf(kThreadBegin), 0);
    EXPECT_EQ(Count(kDetected), 2u);
    EXPECT_LT(IndexOf(kThreadEnd), IndexOf(kStopped));
    EXPECT_EQ(log->Entries().back(), kStopped);
}

// An idle reader, empty or with the card it read lying on it: every poll
// writes the same line, which el writes once and then counts.
TEST_F(DetectionTest, IdlePollsWriteOneLineAndACount) {
    if (HelperMode()) GTEST_SKIP() << "the poll lines are folded by the helper's el, which this process cannot ask";
    for (const bool cardLying : {false, true}) {
        SCOPED_TRACE(cardLying ? "card lying on the reader" : "empty reader");
        if (cardLying) {
            sim->PlaceCard(0);
            ASSERT_EQ(Start(7), 0);
            ASSERT_TRUE(recorder().WaitFor(1));
        } else {
            ASSERT_EQ(Start(7), 0);
        }
        WaitForPolls(2);  // the first poll since has written its line
        log->Clear();
        WaitForPolls(3);
        EXPECT_EQ(log->Entries(), Lines{}) << "a repeated poll line written in full";
        TellFoldedRepeats();
        const Lines entries = log->Entries();
        ASSERT_EQ(entries.size(), 1u);
        // "ERROR (el) repeated 3 times between ...: (IdCardReader::IdCardRead) Read Card Info Failed!"
        const std::string& line = cardLying ? kAuthFailed : kReadFailed;
        EXPECT_EQ(entries[0].rfind("ERROR (el) repeated ", 0), 0u) << entries[0];
        EXPECT_TRUE(entries[0].size() > line.size() &&
                    entries[0].compare(entries[0].size() - line.size() + 6, std::string::npos, line, 6) == 0)
            << entries[0];
        ASSERT_EQ(api->StopIdCardDiscern(), 0);
        recorder().Reset();
        log->Clear();
    }
}

TEST_F(DetectionTest, SecondStartIsRefusedAndTheFirstCallbackStays) {
    ASSERT_EQ(Start(1), 0);
    EXPECT_EQ(Start(2), -1);
    EXPECT_EQ(Count(kAlreadyStarted), 1u);
    PlaceBetweenPolls(0);
    ASSERT_TRUE(recorder().WaitFor(1));
    EXPECT_EQ(recorder().Events(), (std::vector<Event>{{1, 1}}));
}

TEST_F(DetectionTest, StopWithoutDetection) {
    EXPECT_EQ(api->StopIdCardDiscern(), -1);
    EXPECT_EQ(log->Entries(), Lines{});
}

TEST_F(DetectionTest, NullCallbackStillPolls) {
    ASSERT_EQ(api->DiscernIdCard(nullptr, 0), 0);
    PlaceBetweenPolls(0);
    auto deadline = Clock::now() + 5s;
    while (Count(kReadOk) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(Count(kReadOk), 1u);
    EXPECT_EQ(Count(kDetected), 0u);
}

TEST_F(DetectionTest, NoCallbackAfterStopAndRestartWithNewCallback) {
    ASSERT_EQ(Start(3), 0);
    PlaceBetweenPolls(0);
    ASSERT_TRUE(recorder().WaitFor(1));
    ASSERT_EQ(api->StopIdCardDiscern(), 0);
    // The thread has ended by the time the stop returns.
    EXPECT_NE(IndexOf(kThreadEnd), -1);
    sim->ClearCallLog();
    sim->PlaceCard(0);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(recorder().Events().size(), 1u);
    EXPECT_EQ(sim->CallLog(), Lines{});

    ASSERT_EQ(Start(9), 0);
    ASSERT_TRUE(recorder().WaitFor(2));
    EXPECT_EQ(recorder().Events().back(), (Event{1, 9}));
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(api->StopIdCardDiscern(), -1);
}

TEST_F(DetectionTest, DeinitStopsDetectionBeforeClosingThePort) {
    ASSERT_EQ(Start(5), 0);
    WaitForPolls(1);
    ASSERT_EQ(api->DeinitIdCard(), 0);
    EXPECT_LT(IndexOf(kThreadEnd), IndexOf(kStopped));
    EXPECT_NE(IndexOf(kStopped), -1);
    Lines calls = sim->CallLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "CloseComm");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseComm"), 1);
    EXPECT_EQ(sim->PortOpenCount(), 0);
}

TEST_F(DetectionTest, QueriesFromInsideTheCallback) {
    struct Seen {
        std::string id;
        int photo = 0;
        int fpSize = -2;
        int fpLen = -2;
        int readAgain = -2;
    };
    auto seen = std::make_shared<Seen>();
    recorder().SetAction([this, seen] {
        seen->id = api->Field(8);
        seen->photo = api->GetIdCardPhoto();
        seen->fpSize = api->GetIdcardFPData(nullptr, &seen->fpLen);
        seen->readAgain = api->ReadIdCard();  // the lock is re-entrant
    });
    ASSERT_EQ(Start(7), 0);
    PlaceBetweenPolls(0);
    ASSERT_TRUE(recorder().WaitFor(1));
    ASSERT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(seen->id.size(), 18u);
    EXPECT_NE(seen->photo, 0);
    EXPECT_GT(seen->fpSize, 0);
    EXPECT_EQ(seen->fpLen, seen->fpSize);
    EXPECT_EQ(seen->readAgain, -1);  // same placement: the gate holds
    EXPECT_EQ(api->Field(8), seen->id);
    FreeBitmap(seen->photo);
}

TEST_F(DetectionTest, HostCallsWaitForASlowCallback) {
    std::atomic<bool> inCallback{false};
    std::atomic<bool> callbackDone{false};
    recorder().SetAction([&] {
        inCallback = true;
        std::this_thread::sleep_for(300ms);
        callbackDone = true;
    });
    ASSERT_EQ(Start(7), 0);
    PlaceBetweenPolls(0);
    while (!inCallback) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(api->GetIdCardData(8, nullptr), 19);
    EXPECT_TRUE(callbackDone) << "a query ran while the detection thread held the record";

    callbackDone = false;
    inCallback = false;
    sim->PlaceCard(0);
    while (!inCallback) std::this_thread::sleep_for(1ms);
    api->ReadIdCard();
    EXPECT_TRUE(callbackDone) << "a host read overlapped the detection thread's";
    ASSERT_EQ(api->StopIdCardDiscern(), 0);
}

TEST_F(DetectionTest, StopAndDeinitFromInsideTheCallbackAreRefused) {
    std::atomic<int> stopResult{-2};
    std::atomic<int> deinitResult{-2};
    recorder().SetAction([&] {
        stopResult = api->StopIdCardDiscern();
        deinitResult = api->DeinitIdCard();
    });
    // From the very first callback on.
    ASSERT_EQ(Start(7), 0);
    PlaceBetweenPolls(0);
    ASSERT_TRUE(recorder().WaitFor(1));
    EXPECT_EQ(stopResult, -1);
    EXPECT_EQ(deinitResult, -1);
    EXPECT_EQ(log->Matching(RecognPrefix("ERROR", "StopIdCard")).size(), 1u);
    EXPECT_EQ(log->Matching(RecognPrefix("ERROR", "Deinit")).size(), 1u);
    EXPECT_EQ(sim->PortOpenCount(), 1);

    // Detection goes on, and the host thread can still stop it.
    recorder().SetAction(nullptr);
    sim->PlaceCard(0);
    ASSERT_TRUE(recorder().WaitFor(2));
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(api->DeinitIdCard(), 0);
}

TEST_F(DetectionTest, StopDuringThePauseIsPrompt) {
    ASSERT_EQ(Start(7), 0);
    WaitForPolls(1);
    std::this_thread::sleep_for(100ms);  // well inside the 500 ms pause
    auto begin = Clock::now();
    ASSERT_EQ(api->StopIdCardDiscern(), 0);
    auto took = Clock::now() - begin;
    EXPECT_LT(took, 50ms);
}

}  // namespace
