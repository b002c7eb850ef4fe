// Eight host threads querying every export while detection reads the two
// alternating cards and checks the whole record in each callback.
#include <thread>
#include <vector>

#include "stress_fixture.h"

namespace stress {
namespace {

using Clock = std::chrono::steady_clock;

class QueriesStress : public StressTest {
protected:
    // Init, detection, the host threads' rounds, stop, deinit.
    void Run(int rounds) {
        ASSERT_EQ(api->InitIdCard(), 0);
        ASSERT_EQ(api->DiscernIdCard(&StressTest::OnCard, kUserData), 0);
        // The record is empty until the first read; from then on it always
        // holds one of the cards.
        const long long callbacks = Callbacks();
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Callbacks() == callbacks && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(Callbacks(), callbacks) << "no first read";
        std::vector<std::thread> hosts;
        for (int t = 0; t < settings().hostThreads; ++t) {
            hosts.emplace_back([this, rounds, t] {
                for (int i = 0; i < rounds; ++i) {
                    if (t == 0) KeepCallLogShort();
                    checker->AllFields();
                    checker->Photo();
                    checker->Fingerprint();
                    checker->Read();
                }
            });
        }
        for (std::thread& t : hosts) t.join();
        ASSERT_EQ(api->StopIdCardDiscern(), 0);
        ASSERT_EQ(api->DeinitIdCard(), 0);
    }
};

TEST_F(QueriesStress, EveryAnswerIsOneCardsAndNothingLeaks) {
    Run(settings().warmUp);
    ASSERT_FALSE(HasFatalFailure());
    const Usage before = SampleUsage();
    Callbacks() = 0;
    const auto begin = Clock::now();
    Run(settings().iterations);
    const Usage after = SampleUsage();
    Report("queries", Clock::now() - begin,
           std::to_string(settings().hostThreads) + " threads x " + std::to_string(settings().iterations) +
               " rounds, " + std::to_string(checker->sizeChanges()) + " size queries outdated by a read");
    ExpectNoFailures();
    ExpectUsageBack(before, after, "queries");
    EXPECT_EQ(sim->PortOpenCount(), 0);
}

}  // namespace
}  // namespace stress
