// The event stream's fan-out: listeners joining and leaving, the limit on
// them, every listener getting the events in order at its own pace, and a
// listener that falls too far behind cut off without holding anyone up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "idcard/serve/event_hub.h"

using idcard::serve::CardCapture;
using idcard::serve::EventHub;

namespace {

using namespace std::chrono_literals;

// Everything after cursor, waiting until at least `count` events came.
std::vector<std::string> Take(EventHub& hub, std::uint64_t& cursor, std::size_t count) {
    std::vector<std::string> data;
    while (data.size() < count) {
        EventHub::Batch batch = hub.Wait(cursor, 10s);
        EXPECT_FALSE(batch.lost);
        EXPECT_FALSE(batch.ended);
        if (batch.lost || batch.ended) break;
        for (const auto& event : batch.events) data.push_back(event->data);
    }
    return data;
}

TEST(EventHub, ListenersJoinAndLeaveUpToTheLimit) {
    EventHub hub;
    std::atomic<int> changes{0};
    hub.OnListenersChanged([&] { ++changes; });
    for (int i = 0; i < EventHub::kMaxListeners; ++i) ASSERT_TRUE(hub.Join()) << "listener " << i;
    EXPECT_EQ(EventHub::kMaxListeners, hub.Listeners());
    EXPECT_FALSE(hub.Join());  // full: refused, and nothing changed
    EXPECT_EQ(EventHub::kMaxListeners, changes.load());

    hub.Leave();
    EXPECT_EQ(EventHub::kMaxListeners - 1, hub.Listeners());
    EXPECT_TRUE(hub.Join());  // a freed slot is taken again
    EXPECT_EQ(EventHub::kMaxListeners + 2, changes.load());
    for (int i = 0; i < EventHub::kMaxListeners; ++i) hub.Leave();
    EXPECT_EQ(0, hub.Listeners());
}

TEST(EventHub, ListenersWithoutOriginTakeAFewSlotsOnly) {
    EventHub hub;
    for (int i = 0; i < EventHub::kMaxWithoutOrigin; ++i) ASSERT_TRUE(hub.Join(false)) << "listener " << i;
    EXPECT_FALSE(hub.Join(false));
    // Pages with an Origin still find every other slot.
    for (int i = EventHub::kMaxWithoutOrigin; i < EventHub::kMaxListeners; ++i) ASSERT_TRUE(hub.Join(true));
    EXPECT_FALSE(hub.Join(true));
    EXPECT_EQ(EventHub::kMaxListeners, hub.Listeners());
    // One without an Origin leaving frees a slot for another without.
    hub.Leave(false);
    EXPECT_TRUE(hub.Join(false));
    EXPECT_FALSE(hub.Join(true));
    hub.Leave(true);
    EXPECT_FALSE(hub.Join(false));
    EXPECT_TRUE(hub.Join(true));
}

TEST(EventHub, ListenersGetTheEventsPostedSinceTheyJoinedInOrder) {
    EventHub hub;
    hub.PostReader("before");
    std::uint64_t first = *hub.Join();
    std::uint64_t second = first;
    hub.PostReader("a");
    hub.PostReader("b");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Take(hub, first, 2));
    hub.PostReader("c");
    EXPECT_EQ((std::vector<std::string>{"c"}), Take(hub, first, 1));
    // The second listener, reading later, still gets all three.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Take(hub, second, 3));
    std::uint64_t late = *hub.Join();
    hub.PostReader("d");
    EXPECT_EQ((std::vector<std::string>{"d"}), Take(hub, late, 1));
}

TEST(EventHub, CardsAreEncodedAndDeliveredInTheOrderTheyCame) {
    EventHub hub;
    std::uint64_t cursor = *hub.Join();
    for (const char* name : {"First Holder", "Second Holder", "Third Holder"}) {
        CardCapture capture;
        capture.card.type = 1;
        capture.card.fields[0] = name;
        hub.PostCard(std::move(capture));
    }
    std::vector<std::string> names;
    while (names.size() < 3) {
        EventHub::Batch batch = hub.Wait(cursor, 10s);
        ASSERT_FALSE(batch.lost || batch.ended);
        for (const auto& event : batch.events) {
            EXPECT_EQ("card", event->name);
            EXPECT_EQ(std::string::npos, event->data.find('\n'));  // one line of the stream
            for (const char* name : {"First Holder", "Second Holder", "Third Holder"}) {
                if (event->data.find(name) != std::string::npos) names.push_back(name);
            }
        }
    }
    EXPECT_EQ((std::vector<std::string>{"First Holder", "Second Holder", "Third Holder"}), names);
}

TEST(EventHub, WaitingWithNothingPostedGivesAnEmptyBatch) {
    EventHub hub;
    std::uint64_t cursor = *hub.Join();
    std::uint64_t before = cursor;
    EventHub::Batch batch = hub.Wait(cursor, 5ms);
    EXPECT_TRUE(batch.events.empty());
    EXPECT_FALSE(batch.lost);
    EXPECT_FALSE(batch.ended);
    EXPECT_EQ(before, cursor);
}

// The backlog holds the last kBacklog events: a listener that far behind
// still gets every one, one more and it is cut off.
TEST(EventHub, AListenerFurtherBehindThanTheBacklogIsCutOff) {
    for (std::size_t behind : {EventHub::kBacklog, EventHub::kBacklog + 1}) {
        SCOPED_TRACE(behind);
        EventHub hub;
        std::uint64_t cursor = *hub.Join();
        for (std::size_t i = 0; i < behind; ++i) hub.PostReader(std::to_string(i));
        EventHub::Batch batch = hub.Wait(cursor, 0ms);
        EXPECT_EQ(behind > EventHub::kBacklog, batch.lost);
        EXPECT_EQ(behind > EventHub::kBacklog ? 0 : behind, batch.events.size());
    }
}

// Several listeners read on their own threads while one never does: the
// poster is never held up, each reader gets every event in order, and the
// one that stood still is cut off when it finally asks.
TEST(EventHub, ASlowListenerHoldsUpNeitherThePosterNorTheOthers) {
    constexpr int kReaders = 4;
    constexpr int kRounds = 20;
    constexpr int kPerRound = static_cast<int>(EventHub::kBacklog / 2);
    constexpr int kTotal = kRounds * kPerRound;
    EventHub hub;
    std::uint64_t slow = *hub.Join();

    std::atomic<int> received[kReaders] = {};
    std::atomic<bool> quit[kReaders] = {};
    std::vector<std::vector<std::string>> seen(kReaders);
    std::vector<std::thread> readers;
    std::vector<std::uint64_t> cursors;
    for (int r = 0; r < kReaders; ++r) cursors.push_back(*hub.Join());
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            while (static_cast<int>(seen[r].size()) < kTotal) {
                EventHub::Batch batch = hub.Wait(cursors[r], 10s);
                if (batch.lost || batch.ended) {
                    quit[r] = true;
                    return;
                }
                for (const auto& event : batch.events) seen[r].push_back(event->data);
                received[r] = static_cast<int>(seen[r].size());
            }
        });
    }
    // Rounds of half a backlog, each once every fast reader has caught up,
    // so that only the listener that never reads falls behind.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) hub.PostReader(std::to_string(round * kPerRound + i));
        for (int r = 0; r < kReaders; ++r) {
            while (received[r] < (round + 1) * kPerRound && !quit[r]) std::this_thread::sleep_for(1ms);
        }
    }
    for (std::thread& reader : readers) reader.join();

    std::vector<std::string> expected;
    for (int i = 0; i < kTotal; ++i) expected.push_back(std::to_string(i));
    for (int r = 0; r < kReaders; ++r) EXPECT_EQ(expected, seen[r]) << "reader " << r;
    EXPECT_TRUE(hub.Wait(slow, 0ms).lost);
}

TEST(EventHub, StoppingEndsEveryListenerAndRefusesNewOnes) {
    EventHub hub;
    std::uint64_t cursor = *hub.Join();
    std::atomic<bool> ended{false};
    auto start = std::chrono::steady_clock::now();
    std::thread listener([&] {
        std::uint64_t mine = cursor;
        ended = hub.Wait(mine, 60s).ended;
    });
    std::this_thread::sleep_for(20ms);  // most likely waiting by now; either way it must end
    hub.Stop();
    listener.join();
    EXPECT_TRUE(ended);
    // Woken by the stop, not by the end of its wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(hub.Join());
    hub.PostCard(CardCapture{});  // dropped, not queued for a thread that has gone
    hub.PostReader("{}");
    EXPECT_TRUE(hub.Wait(cursor, 0ms).ended);
}

}  // namespace
