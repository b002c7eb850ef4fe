// Detection started and stopped, and the library initialised and
// de-initialised with detection running, many times over.
#include <thread>
#include <vector>

#include "stress_fixture.h"

namespace stress {
namespace {

using Clock = std::chrono::steady_clock;

// Two host threads querying until told to stop.
class BackgroundQueries {
public:
    explicit BackgroundQueries(Checker& checker) {
        for (int t = 0; t < 2; ++t) {
            m_threads.emplace_back([this, &checker] {
                while (!m_stop) {
                    checker.AllFields();
                    checker.Read();
                }
            });
        }
    }
    ~BackgroundQueries() {
        m_stop = true;
        for (std::thread& t : m_threads) t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

class CyclesStress : public StressTest {
protected:
    void DiscernCycles(int cycles) {
        BackgroundQueries queries(*checker);
        for (int i = 0; i < cycles; ++i) {
            if (i % 16 == 0) KeepCallLogShort();
            ASSERT_EQ(api->DiscernIdCard(&StressTest::OnCard, kUserData), 0) << "cycle " << i;
            ASSERT_EQ(api->StopIdCardDiscern(), 0) << "cycle " << i;
        }
    }
    void InitCycles(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            KeepCallLogShort();
            ASSERT_EQ(api->InitIdCard(), 0) << "cycle " << i;
            ASSERT_EQ(api->DiscernIdCard(&StressTest::OnCard, kUserData), 0) << "cycle " << i;
            // After a read (this one, or the detection thread's when the
            // gate refuses this one) the record holds a card.
            checker->Read();
            checker->AllFields();
            // Deinit stops detection itself, possibly in the middle of a read.
            ASSERT_EQ(api->DeinitIdCard(), 0) << "cycle " << i;
        }
    }
};

TEST_F(CyclesStress, DiscernAndStop) {
    ASSERT_EQ(api->InitIdCard(), 0);
    ASSERT_EQ(api->ReadIdCard(), 0);  // the record holds a card from now on
    DiscernCycles(settings().warmUp);
    ASSERT_FALSE(HasFatalFailure());
    const Usage before = SampleUsage();
    const std::size_t beginsBefore = CountLogLines("Thread Func begin");
    const auto begin = Clock::now();
    DiscernCycles(settings().discernCycles);
    const Usage after = SampleUsage();
    ASSERT_FALSE(HasFatalFailure());
    Report("discern/stop", Clock::now() - begin, std::to_string(settings().discernCycles) + " cycles");
    // Each cycle's thread ran, ended, and was stopped once.
    const std::size_t cycles = static_cast<std::size_t>(settings().discernCycles);
    EXPECT_EQ(CountLogLines("Thread Func begin") - beginsBefore, cycles);
    EXPECT_EQ(CountLogLines("Thread Func begin"), CountLogLines("Thread Func end"));
    EXPECT_EQ(CountLogLines("Stop IdCard read!"), CountLogLines("Thread Func end"));
    ExpectNoFailures();
    ExpectUsageBack(before, after, "discern/stop");
    ASSERT_EQ(api->DeinitIdCard(), 0);
}

TEST_F(CyclesStress, InitAndDeinitWithDetectionRunning) {
    InitCycles(settings().warmUp);
    ASSERT_FALSE(HasFatalFailure());
    const Usage before = SampleUsage();
    const auto begin = Clock::now();
    InitCycles(settings().initCycles);
    const Usage after = SampleUsage();
    ASSERT_FALSE(HasFatalFailure());
    Report("init/deinit", Clock::now() - begin, std::to_string(settings().initCycles) + " cycles");
    EXPECT_EQ(sim->PortOpenCount(), 0);
    EXPECT_EQ(CountLogLines("Thread Func begin"), CountLogLines("Thread Func end"));
    ExpectNoFailures();
    ExpectUsageBack(before, after, "init/deinit");
}

}  // namespace
}  // namespace stress
