#include "stress_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform_util.h"

namespace stress {

namespace {
std::atomic<Checker*> g_checker{nullptr};
}

std::atomic<long long>& StressTest::Callbacks() {
    static std::atomic<long long> n{0};
    return n;
}

void RECOGN_CALL StressTest::OnCard(int event, int userData) {
    ++Callbacks();
    Checker* checker = g_checker.load();
    if (!checker) return;
    if (event != RECOGN_EVENT_CARD_READ || userData != kUserData) {
        checker->Fail("callback with event " + std::to_string(event) + ", user data " + std::to_string(userData));
    }
    checker->WholeRecord();
}

void StressTest::SetUp() {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(sim->LoadScenario(TwoCardScenario()), 0);
    ClearSdkFiles();
    ASSERT_TRUE(ElLib().ok());
    bitmaps = std::make_unique<BitmapAccess>(ElLib());

    ASSERT_EQ(api->InitIdCard(), 0);
    for (int c = 0; c < 2; ++c) {
        std::string error;
        auto facts = Calibrate(*api, *sim, *bitmaps, c, error);
        ASSERT_TRUE(facts) << error;
        cards[c] = *facts;
    }
    ASSERT_EQ(api->DeinitIdCard(), 0);
    sim->Reset();  // the timeline runs again, from its start
    checker = std::make_unique<Checker>(*api, *bitmaps, cards[0], cards[1]);
    g_checker = checker.get();
    Callbacks() = 0;
}

void StressTest::TearDown() {
    if (api) {
        api->StopIdCardDiscern();
        api->DeinitIdCard();
    }
    g_checker = nullptr;
    checker.reset();
    bitmaps.reset();
    HostTest::TearDown();
}

void StressTest::ExpectUsageBack(const Usage& before, const Usage& after, const char* phase) {
    std::printf("[ usage    ] %s: before %s; after %s\n", phase, Describe(before).c_str(), Describe(after).c_str());
    EXPECT_EQ(after.threads, before.threads) << phase << ": threads";
    EXPECT_GE(after.handles, before.handles - settings().handleSlack) << phase << ": handles / descriptors";
    EXPECT_LE(after.handles, before.handles + settings().handleSlack) << phase << ": handles / descriptors";
    EXPECT_EQ(after.gdiObjects, before.gdiObjects) << phase << ": GDI objects";
    if (kMemoryIsMeaningful) {
        EXPECT_LE(after.memoryKb, before.memoryKb + settings().memorySlackKb)
            << phase << ": memory grew by " << after.memoryKb - before.memoryKb << " kB";
    }
}

void StressTest::ExpectNoFailures() {
    EXPECT_EQ(checker->failures(), 0u);
    for (const std::string& f : checker->firstFailures()) ADD_FAILURE() << f;
}

std::size_t StressTest::CountLogLines(const std::string& needle) const {
    std::ifstream in(std::filesystem::u8path(log->path()), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(log->start()));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(needle) != std::string::npos ? 1 : 0;
    return n;
}

void StressTest::Report(const char* phase, std::chrono::steady_clock::duration took, const std::string& extra) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::printf("[ stress   ] %s: %lld ms, %lld checks, %lld host reads of a card, %lld callbacks%s%s\n", phase,
                static_cast<long long>(ms), checker->checks(), checker->cardsRead(), Callbacks().load(),
                extra.empty() ? "" : ", ", extra.c_str());
    std::fflush(stdout);
}

}  // namespace stress
