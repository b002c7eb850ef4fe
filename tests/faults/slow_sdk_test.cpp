// SDK calls that take two seconds while the host stops detection or
// de-initialises: the stop waits for the read under way (by design) and no
// longer; nothing reaches the SDK afterwards, and host queries made
// meanwhile wait for the read and then answer.
#include <algorithm>
#include <chrono>
#include <future>
#include <ostream>
#include <thread>

#include "fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDelayMs = 2000;

struct SlowCase {
    const char* entry;   // the call that takes two seconds
    const char* logged;  // as the call log shows it
    bool deinit;         // DeinitIdCard instead of StopIdCardDiscern
};

// Shown by name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.entry << (c.deinit ? " (deinit)" : " (stop)"); }

const SlowCase kCases[] = {
    {"Authenticate", "Authenticate", false},    {"Read_Content", "Read_Content(2)", false},
    {"GetBmpPhotoExt", "GetBmpPhotoExt", true}, {"getName", "getName(128)", false},
    {"getCardType", "getCardType", true},
};

class SlowSdkTest : public FaultTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowSdkTest, StopWaitsForTheReadAndNoLonger) {
    const SlowCase& c = GetParam();
    ASSERT_EQ(sim->SetDelay(c.entry, kDelayMs), 0);
    ASSERT_EQ(api->DiscernIdCard(nullptr, 0), 0);

    // The call is logged as it begins, before its delay.
    auto deadline = Clock::now() + 5s;
    auto begun = [&] {
        Lines calls = sim->CallLog();
        return std::find(calls.begin(), calls.end(), c.logged) != calls.end();
    };
    while (!begun() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(begun());
    auto slowCallBegan = Clock::now();

    // A host query meanwhile waits for the read's lock, then answers (not
    // with a de-initialisation: no other export may run during that).
    std::future<int> query;
    if (!c.deinit) query = std::async(std::launch::async, [this] { return api->GetIdCardData(8, nullptr); });

    int result = WithDeadline([&] { return c.deinit ? api->DeinitIdCard() : api->StopIdCardDiscern(); },
                              std::chrono::milliseconds(kDelayMs + 3000));
    auto took = Clock::now() - slowCallBegan;
    EXPECT_EQ(result, 0);
    // It waited for the slow call, then at most for the rest of one read.
    EXPECT_GE(took, std::chrono::milliseconds(kDelayMs - 200));
    EXPECT_LT(took, std::chrono::milliseconds(kDelayMs + 1500));
    if (query.valid()) {
        ASSERT_EQ(query.wait_for(3s), std::future_status::ready);
        query.get();
    }

    EXPECT_EQ(Count(kThreadEnd), 1u);
    EXPECT_EQ(Count(kStopped), 1u);
    Lines calls = sim->CallLog();
    if (c.deinit) {
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "CloseComm");
        EXPECT_EQ(sim->PortOpenCount(), 0);
    }
    // Nothing more reaches the SDK.
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(sim->CallLog(), calls);
}

INSTANTIATE_TEST_SUITE_P(Entries, SlowSdkTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.entry); });

}  // namespace
