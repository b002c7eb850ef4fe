// The port, and Authenticate succeeding once per placement of a card: laid
// on by simPlaceCard or by the steps of a scenario's timeline.
#include <chrono>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "platform_util.h"
#include "stage.h"

namespace termb_test {
namespace {

using Placement = TermbTest;

TEST_F(Placement, PortOpensAndCloses) {
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate()) << "the port is closed";
    EXPECT_GT(0, t.Read_Content(2));
    Open();
    EXPECT_EQ(1, t.simPortOpenCount());
    EXPECT_EQ(1, t.CloseComm());
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate());

    Load(R"({"cards": [{"type": 1}], "port": "fail"})");
    EXPECT_GT(0, t.InitCommExt());
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate());
}

TEST_F(Placement, AuthenticateOncePerPlacement) {
    Open();
    EXPECT_EQ(1, t.Authenticate()) << "the scenario lays card 0 on the reader";
    EXPECT_EQ(0, t.Authenticate()) << "the same card stays";
    EXPECT_EQ(1, t.Read_Content(2)) << "reading needs no fresh Authenticate";

    ASSERT_EQ(0, t.simPlaceCard(-1));
    EXPECT_EQ(0, t.Authenticate());
    EXPECT_EQ(0, t.Read_Content(2));

    ASSERT_EQ(0, t.simPlaceCard(0));
    EXPECT_EQ(1, t.Authenticate());
    EXPECT_EQ(0, t.Authenticate());
    ASSERT_EQ(0, t.simPlaceCard(0));
    EXPECT_EQ(1, t.Authenticate()) << "the same card laid on again";
    ASSERT_EQ(0, t.simPlaceCard(2));
    EXPECT_EQ(1, t.Authenticate());
    EXPECT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(3, t.getCardType());

    EXPECT_EQ(-1, t.simPlaceCard(3));
    EXPECT_EQ(-1, t.simPlaceCard(-2));

    t.simReset();
    Open();
    EXPECT_EQ(1, t.Authenticate()) << "a reset lays the scenario's card anew";
}

struct Moment {
    int ms;
    int authenticate;
    int cardType;  // after Read_Content; -1: nothing read
};

void ExpectMoments(Termb& t, const std::vector<Moment>& moments) {
    for (const Moment& m : moments) {
        SCOPED_TRACE("at " + std::to_string(m.ms) + " ms");
        ASSERT_EQ(0, t.simSetClock(m.ms));
        EXPECT_EQ(m.authenticate, t.Authenticate());
        EXPECT_EQ(m.cardType >= 0 ? 1 : 0, t.Read_Content(2));
        EXPECT_EQ(m.cardType, t.getCardType());
    }
}

TEST_F(Placement, TimelineStepsAreNewPlacementsAndTheLastStays) {
    Load(ThreeCards(R"({"timeline": [{"card": 0, "ms": 100}, {"card": 0, "ms": 100},
                                     {"card": null, "ms": 100}, {"card": 1, "ms": 100}]})"));
    Open();
    ExpectMoments(t, {{0, 1, 1},
                      {99, 0, 1},
                      {100, 1, 1},  // the same card index, another step
                      {150, 0, 1},
                      {250, 0, -1},
                      {300, 1, 2},
                      {100000, 0, 2}});
}

TEST_F(Placement, LoopingTimelineRepeats) {
    Load(ThreeCards(R"({"timeline": [{"card": 2, "ms": 100}, {"card": null, "ms": 100}],
                        "loop": true})"));
    Open();
    ExpectMoments(t, {{50, 1, 3}, {150, 0, -1}, {250, 1, 3}, {260, 0, 3}, {1150, 0, -1}, {1250, 1, 3}});
}

TEST_F(Placement, TimelineRunsInRealTime) {
    Load(ThreeCards(R"({"timeline": [{"card": 0, "ms": 400}, {"card": null, "ms": 60000}]})"));
    Open();
    EXPECT_EQ(1, t.Authenticate());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(0, t.Read_Content(2)) << "the card was taken off after 400 ms";
}

// What a host sees of a reader that is there or gone: the port, the SAM,
// polls and reads, and the call log's lines of these calls.
void ExpectReader(Termb& t, bool gone, int authenticate, int read) {
    SCOPED_TRACE(gone ? "unplugged" : "plugged in");
    t.simClearCallLog();
    const int before = t.simPortOpenCount();
    EXPECT_EQ(gone ? -1 : 1, t.InitCommExt());
    EXPECT_EQ(gone ? -1 : 1, t.InitComm(1001));
    EXPECT_EQ(before + (gone ? 0 : 2), t.simPortOpenCount()) << "a port opens only with the reader there";
    char sam[128] = "x";
    EXPECT_EQ(gone ? 0 : 1, t.GetSAMID(sam));
    EXPECT_EQ(gone ? "" : std::string(kDefaultSamId), sam);
    EXPECT_EQ(gone ? 0 : 1, t.GetSAMStatus());
    EXPECT_EQ(authenticate, t.Authenticate());
    EXPECT_EQ(read, t.Read_Content(2));
    const std::string mark = gone ? " [unplugged]\n" : "\n";
    EXPECT_EQ("InitCommExt" + mark + "InitComm(1001)" + mark + "GetSAMID" + mark + "GetSAMStatus" + mark +
                  "Authenticate" + mark + "Read_Content(2)" + mark,
              t.CallLog());
    if (!gone) t.CloseComm(), t.CloseComm();
}

TEST_F(Placement, UnpluggedStepsOfTheTimeline) {
    Load(ThreeCards(R"({"timeline": [{"card": 0, "ms": 100}, {"unplugged": true, "ms": 100},
                                     {"card": 0, "ms": 100}, {"unplugged": true, "ms": 100}]})"));
    Open();
    const struct {
        int ms;
        bool gone;
        int authenticate;
        int read;
        int cardType;  // of the card read last, after the read
    } moments[] = {
        {0, false, 1, 1, 1},   {150, true, 0, -1, 1},  // the card read before is still held
        {199, true, 0, -1, 1}, {200, false, 1, 1, 1},  // back: the card lies there anew, the open port answers
        {299, false, 0, 1, 1}, {300, true, 0, -1, 1}, {100000, true, 0, -1, 1},  // the last step stays
    };
    for (const auto& m : moments) {
        SCOPED_TRACE("at " + std::to_string(m.ms) + " ms");
        ASSERT_EQ(0, t.simSetClock(m.ms));
        ExpectReader(t, m.gone, m.authenticate, m.read);
        EXPECT_EQ(m.cardType, t.getCardType());
    }
}

TEST_F(Placement, UnpluggedAndPluggedInAtRunTime) {
    Open();
    ASSERT_EQ(1, t.Authenticate());
    ASSERT_EQ(0, t.simSetUnplugged(1));
    ExpectReader(t, true, 0, -1);
    ASSERT_EQ(0, t.simPlaceCard(2));
    ExpectReader(t, true, 0, -1);  // whatever card lies on it
    ASSERT_EQ(0, t.simSetUnplugged(0));
    ExpectReader(t, false, 1, 1);
    EXPECT_EQ(3, t.getCardType());

    // Plugged in again, the card that stayed on it is found anew.
    ASSERT_EQ(0, t.simSetUnplugged(1));
    ASSERT_EQ(0, t.simSetUnplugged(0));
    EXPECT_EQ(1, t.Authenticate());
    EXPECT_EQ(0, t.simSetUnplugged(0)) << "plugging in a reader that is there changes nothing";
    EXPECT_EQ(0, t.Authenticate());

    EXPECT_EQ(-1, t.simSetUnplugged(2));
    EXPECT_EQ(-1, t.simSetUnplugged(-1));
    ASSERT_EQ(0, t.simSetUnplugged(1));
    t.simReset();
    ExpectReader(t, false, 1, 1);  // plugged in, the scenario's card laid on anew

    // Forced results still win over a reader that is gone.
    ASSERT_EQ(0, t.simSetUnplugged(1));
    ASSERT_EQ(0, t.simSetResult("InitCommExt", 1));
    EXPECT_EQ(1, t.InitCommExt());
    EXPECT_EQ(0, t.Authenticate());

    // 0 does not plug in a reader the timeline says is gone.
    Load(ThreeCards(R"({"timeline": [{"unplugged": true, "ms": 100}, {"card": 1, "ms": 0}]})"));
    ASSERT_EQ(0, t.simSetClock(50));
    ASSERT_EQ(0, t.simSetUnplugged(0));
    EXPECT_EQ(-1, t.InitCommExt());
}

TEST_F(Placement, TimelineStartsAtTheFirstPoll) {
    Load(ThreeCards(R"({"timeline": [{"card": 0, "ms": 300}, {"card": null, "ms": 60000}],
                        "startsAtPoll": true})"));
    Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(1, t.Read_Content(2)) << "the clock waits for a poll";
    EXPECT_EQ(1, t.Authenticate()) << "the first poll finds the first card";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(0, t.Read_Content(2)) << "taken off 300 ms after the poll";
    EXPECT_EQ(0, t.Authenticate()) << "without a quiet time the timeline does not start again";

    t.simReset();
    Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(1, t.Authenticate()) << "a reset waits for a poll again";
}

TEST_F(Placement, TimelineStartsAgainAfterAQuietTime) {
    Load(ThreeCards(R"({"timeline": [{"card": 0, "ms": 300}, {"card": null, "ms": 60000}],
                        "startsAtPoll": 1500})"));
    Open();
    EXPECT_EQ(1, t.Authenticate());
    // Polls closer together than the quiet time: the timeline runs on.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t.Authenticate();
    }
    EXPECT_EQ(0, t.Read_Content(2)) << "the card was taken off";
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(1, t.Authenticate()) << "after the quiet time the first card is laid on anew";
}

// The example for a page that opens late: however long the reader stays
// unpolled, polling it shows all three cards, in order.
TEST_F(Placement, ThreeCardExampleWaitsForItsFirstPoll) {
    Load(support::ReadFile(support::BinFile("scenarios" + std::string(1, BinDir().back()) + "three-cards.json")));
    Open();
    // Longer than the first card and the gap after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        if (t.Authenticate() == 1 && t.Read_Content(2) == 1) seen.push_back(t.getCardType());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3}), seen);
}

}  // namespace
}  // namespace termb_test
