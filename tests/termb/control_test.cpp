// The control API: forced results, delays, the call log, and calls from
// several threads at once.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "fixtures.h"

namespace termb_test {
namespace {

using Control = TermbTest;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(Control, ForcedResultsReplaceTheWork) {
    Open();
    ASSERT_EQ(0, t.simSetResult("Read_Content", 0));
    EXPECT_EQ(0, t.Read_Content(2));
    EXPECT_EQ(-1, t.getCardType()) << "the forced failure read nothing";
    ASSERT_EQ(0, t.simSetResult("Authenticate", 0));
    EXPECT_EQ(0, t.Authenticate());
    t.simClearOverride("Authenticate");
    EXPECT_EQ(1, t.Authenticate()) << "the placement was not used up";
    t.simClearOverride("Read_Content");
    ASSERT_EQ(1, t.Read_Content(2));

    ASSERT_EQ(0, t.simSetResult("getCardType", 7));
    EXPECT_EQ(7, t.getCardType());
    ASSERT_EQ(0, t.simSetResult("getName", 0));
    EXPECT_EQ(Utf8FromServed(Termb::Text(t.getName)), "张三") << "text still written";
    char buf[128];
    EXPECT_EQ(0, t.getName(buf, sizeof buf));

    t.simClearOverride(nullptr);
    EXPECT_EQ(1, t.getCardType());
    EXPECT_EQ(-1, t.simSetResult("noSuchEntry", 1));
    EXPECT_EQ(-1, t.simSetResult(nullptr, 1));
}

TEST_F(Control, ForcedPortResultsDecideWhetherItOpens) {
    ASSERT_EQ(0, t.simSetResult("InitCommExt", -3));
    EXPECT_EQ(-3, t.InitCommExt());
    EXPECT_EQ(0, t.simPortOpenCount());
    ASSERT_EQ(0, t.simSetResult("InitCommExt", 0));
    EXPECT_EQ(0, t.InitCommExt());
    EXPECT_EQ(1, t.simPortOpenCount()) << "0 is success";
    EXPECT_EQ(1, t.Authenticate());
}

TEST_F(Control, ScenarioResultsAndDelaysComeBackWithReset) {
    Load(ThreeCards(R"(0, "results": {"getCardType": 9}, "delays": {"getSexCode": 150})"));
    EXPECT_EQ(9, t.getCardType());
    t.simClearOverride("getCardType");
    EXPECT_EQ(-1, t.getCardType());
    t.simReset();
    EXPECT_EQ(9, t.getCardType());
    auto start = Clock::now();
    t.getSexCode();
    EXPECT_GE(MsSince(start), 150);
}

TEST_F(Control, DelaysSleepWithTheSimulatorUnlocked) {
    Open();
    ASSERT_EQ(0, t.simSetDelay("Read_Content", 600));
    auto start = Clock::now();
    auto reading = std::async(std::launch::async, [this] { return t.Read_Content(2); });
    // The call is logged before its delay; meanwhile the control API answers.
    while (t.CallLog().find("Read_Content(2)") == std::string::npos) {
        ASSERT_LT(MsSince(start), 500) << "the call was not logged";
        std::this_thread::yield();
    }
    ASSERT_EQ(0, t.simPlaceCard(-1));
    EXPECT_LT(MsSince(start), 500) << "the control API waited for the delay";
    EXPECT_EQ(0, reading.get()) << "the card was taken off during the delay";
    EXPECT_GE(MsSince(start), 600);

    ASSERT_EQ(0, t.simSetDelay("Read_Content", 0));
    start = Clock::now();
    t.Read_Content(2);
    EXPECT_LT(MsSince(start), 300);
    EXPECT_EQ(-1, t.simSetDelay("Read_Content", -1));
    EXPECT_EQ(-1, t.simSetDelay("noSuchEntry", 10));
}

TEST_F(Control, CallLogNamesEachCallAndItsIntArgument) {
    char buf[128];
    t.InitCommExt();
    t.Authenticate();
    t.Read_Content(2);
    t.getName(buf, 128);
    t.GetTempDir(buf, 100);
    t.GetSAMID(buf);
    t.getCardType();
    t.InitComm(1001);
    t.SetTempDir(nullptr);
    t.simGetTempDir(buf, sizeof buf);  // the control API is not logged
    const std::string expected =
        "InitCommExt\nAuthenticate\nRead_Content(2)\ngetName(128)\nGetTempDir(100)\nGetSAMID\n"
        "getCardType\nInitComm(1001)\nSetTempDir\n";
    EXPECT_EQ(expected, t.CallLog());

    char small[5];
    EXPECT_EQ(static_cast<int>(expected.size()), t.simGetCallLog(small, sizeof small));
    EXPECT_STREQ("Init", small);
    EXPECT_EQ(static_cast<int>(expected.size()), t.simGetCallLog(nullptr, 0));

    t.simClearCallLog();
    EXPECT_EQ("", t.CallLog());
    t.CloseComm();
    t.simReset();
    EXPECT_EQ("", t.CallLog());
}

TEST_F(Control, CallLogKeepsTheLastHundredThousandCalls) {
    for (int i = 0; i < 100010; ++i) t.InitComm(i);
    const std::string log = t.CallLog();
    EXPECT_EQ(100000, std::count(log.begin(), log.end(), '\n'));
    EXPECT_EQ(0u, log.find("InitComm(10)\n"));
    EXPECT_EQ(log.size() - 17, log.rfind("InitComm(100009)\n"));
}

TEST_F(Control, CallsFromSeveralThreads) {
    Open();
    constexpr int kThreads = 4, kRounds = 500;
    std::atomic<bool> go{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < kThreads; ++i) {
        readers.emplace_back([&] {
            while (!go) std::this_thread::yield();
            char buf[128];
            for (int r = 0; r < kRounds; ++r) {
                t.Authenticate();
                if (t.Read_Content(2) == 1) t.getName(buf, sizeof buf);
                t.getCardType();
            }
        });
    }
    go = true;
    for (int r = 0; r < kRounds; ++r) t.simPlaceCard(r % 4 == 3 ? -1 : r % 3);
    for (std::thread& th : readers) th.join();
    const std::string log = t.CallLog();
    std::size_t count = 0;
    for (auto at = log.find("Authenticate\n"); at != std::string::npos; at = log.find("Authenticate\n", at + 1)) {
        ++count;
    }
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kRounds), count) << "every call logged once";
}

}  // namespace
}  // namespace termb_test
