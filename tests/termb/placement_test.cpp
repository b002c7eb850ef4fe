// The port, and Authenticate succeeding once per placement of a card: laid
// on by simPlaceCard or by the steps of a scenario's timeline.
#include <chrono>
#include <thread>

#include "fixtures.h"

namespace termb_test {
namespace {

using Placement = TermbTest;

TEST_F(Placement, PortOpensAndCloses) {
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate()) << "the port is closed";
    EXPECT_GT(0, t.Read_Content(2));
    open();
    EXPECT_EQ(1, t.simPortOpenCount());
    EXPECT_EQ(1, t.CloseComm());
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate());

    load(R"({"cards": [{"type": 1}], "port": "fail"})");
    EXPECT_GT(0, t.InitCommExt());
    EXPECT_EQ(0, t.simPortOpenCount());
    EXPECT_EQ(0, t.Authenticate());
}

TEST_F(Placement, AuthenticateOncePerPlacement) {
    open();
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
    open();
    EXPECT_EQ(1, t.Authenticate()) << "a reset lays the scenario's card anew";
}

struct Moment {
    int ms;
    int authenticate;
    int cardType;  // after Read_Content; -1: nothing read
};

void expectMoments(Termb& t, const std::vector<Moment>& moments) {
    for (const Moment& m : moments) {
        SCOPED_TRACE("at " + std::to_string(m.ms) + " ms");
        ASSERT_EQ(0, t.simSetClock(m.ms));
        EXPECT_EQ(m.authenticate, t.Authenticate());
        EXPECT_EQ(m.cardType >= 0 ? 1 : 0, t.Read_Content(2));
        EXPECT_EQ(m.cardType, t.getCardType());
    }
}

TEST_F(Placement, TimelineStepsAreNewPlacementsAndTheLastStays) {
    load(threeCards(R"({"timeline": [{"card": 0, "ms": 100}, {"card": 0, "ms": 100},
                                     {"card": null, "ms": 100}, {"card": 1, "ms": 100}]})"));
    open();
    expectMoments(t, {{0, 1, 1},
                      {99, 0, 1},
                      {100, 1, 1},  // the same card index, another step
                      {150, 0, 1},
                      {250, 0, -1},
                      {300, 1, 2},
                      {100000, 0, 2}});
}

TEST_F(Placement, LoopingTimelineRepeats) {
    load(threeCards(R"({"timeline": [{"card": 2, "ms": 100}, {"card": null, "ms": 100}],
                        "loop": true})"));
    open();
    expectMoments(t, {{50, 1, 3}, {150, 0, -1}, {250, 1, 3}, {260, 0, 3}, {1150, 0, -1}, {1250, 1, 3}});
}

TEST_F(Placement, TimelineRunsInRealTime) {
    load(threeCards(R"({"timeline": [{"card": 0, "ms": 400}, {"card": null, "ms": 60000}]})"));
    open();
    EXPECT_EQ(1, t.Authenticate());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(0, t.Read_Content(2)) << "the card was taken off after 400 ms";
}

}  // namespace
}  // namespace termb_test
