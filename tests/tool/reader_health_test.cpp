// Keeping a reader that may go away, against the simulated SDK in this
// process: a reader unplugged under quiet detection is told once, tried
// again and found back; a reopened session reports a card laid meanwhile
// once, and the card it had reported already never again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "idcard/reader_health.h"
#include "idcard/sdk_probe.h"
#include "os/library.h"

using idcard::Card;
using idcard::ReaderHealth;

namespace {

using namespace std::chrono_literals;

constexpr int kUserData = 0x7E57;

// The simulator's control API, looked up in the SDK the library binds.
#ifdef _WIN32
#define SIM_CALL __cdecl
#else
#define SIM_CALL
#endif

const char* const kScenario = R"({
  "cards": [ { "type": 1, "name": "ALPHA", "idNum": "110105199003070025" },
             { "type": 1, "name": "BRAVO", "idNum": "110108199605010045" } ],
  "reader": null })";

// The cards detection reported, by name.
struct Reported {
    std::mutex mutex;
    std::vector<std::string> names;
    ReaderHealth* health = nullptr;

    std::vector<std::string> Names() {
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }
};
std::atomic<Reported*> g_reported{nullptr};

std::string NameOf(const Card& card) { return card.fields[0].value_or(""); }

void RECOGN_CALL OnCard(int, int userData) {
    Reported* reported = g_reported;
    if (!reported || userData != kUserData) return;
    Card card = idcard::QueryCard();
    if (reported->health) reported->health->Seen(card);
    std::lock_guard<std::mutex> lock(reported->mutex);
    reported->names.push_back(NameOf(card));
}

class ReaderHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim = os::Library::LoadUtf8(sdk.File());
        ASSERT_TRUE(sdk.Simulated());
        using Load = int(SIM_CALL*)(const char*);
        ASSERT_EQ(0, reinterpret_cast<Load>(sim.Symbol("simLoadScenario"))(kScenario));
        placeCard = reinterpret_cast<Control>(sim.Symbol("simPlaceCard"));
        setUnplugged = reinterpret_cast<Control>(sim.Symbol("simSetUnplugged"));
        ASSERT_TRUE(placeCard && setUnplugged);
        g_reported = &reported;
    }
    void TearDown() override {
        health.Close();
        reported.health = nullptr;
        g_reported = nullptr;
    }

    // Tends the reader for up to `limit`, until `done`; the state changes seen.
    template <typename Done>
    std::vector<std::string> TendUntil(Done done, std::chrono::milliseconds limit) {
        std::vector<std::string> changes;
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (health.Tend(true)) changes.push_back(health.State().state);
            std::this_thread::sleep_for(10ms);
        }
        return changes;
    }

    using Control = int(SIM_CALL*)(int);
    idcard::SdkProbe sdk;  // before the library opens, as the tool makes it
    os::Library sim;
    Control placeCard = nullptr;
    Control setUnplugged = nullptr;
    Reported reported;
    std::vector<std::string> newCards;
    ReaderHealth health{sdk, OnCard, kUserData, [this] { newCards.push_back(NameOf(idcard::QueryCard())); },
                        ReaderHealth::Timing{150ms, 100ms}};
};

TEST_F(ReaderHealthTest, AReaderGoneIsToldOnceTriedAgainAndFoundBack) {
    ASSERT_TRUE(health.Open());
    ASSERT_TRUE(health.StartDetection());
    setUnplugged(1);
    auto changes = TendUntil([&] { return !health.State().Ready(); }, 3000ms);
    EXPECT_EQ(std::vector<std::string>{"port_not_opened"}, changes);
    EXPECT_NE(std::string::npos, health.State().message.find("port could not be opened")) << health.State().message;
    EXPECT_FALSE(health.Opened());
    EXPECT_FALSE(health.Detecting());

    // Tried again and again while it is gone, told only once.
    changes = TendUntil([] { return false; }, 500ms);
    EXPECT_TRUE(changes.empty());

    setUnplugged(0);
    changes = TendUntil([&] { return health.State().Ready(); }, 3000ms);
    EXPECT_EQ(std::vector<std::string>{"ready"}, changes);
    EXPECT_TRUE(health.Detecting());
}

TEST_F(ReaderHealthTest, AReopenedSessionReportsOnlyACardLaidMeanwhile) {
    reported.health = &health;
    ASSERT_TRUE(health.Open());
    ASSERT_TRUE(health.StartDetection());
    placeCard(0);
    // Not tended meanwhile: detection's own poll reports it.
    for (int i = 0; i < 300 && reported.Names().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(std::vector<std::string>{"ALPHA"}, reported.Names());

    // The reported card still lying: a reopen, and the quiet checks after
    // it, report it neither through the new session's read nor detection.
    ASSERT_TRUE(health.Reopen(true));
    TendUntil([] { return false; }, 1200ms);
    EXPECT_EQ(std::vector<std::string>{"ALPHA"}, reported.Names());
    EXPECT_TRUE(newCards.empty());

    // Another card laid while detection is off comes at once, once.
    health.StopDetection();
    placeCard(1);
    ASSERT_TRUE(health.Reopen(true));
    EXPECT_EQ(std::vector<std::string>{"BRAVO"}, newCards);
    TendUntil([] { return false; }, 1200ms);
    EXPECT_EQ(std::vector<std::string>{"BRAVO"}, newCards);
    EXPECT_EQ(std::vector<std::string>{"ALPHA"}, reported.Names());
}

}  // namespace
