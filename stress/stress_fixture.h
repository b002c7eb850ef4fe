// A staged host with the two-card scenario loaded and both cards' facts
// calibrated; a checking callback; and the end check that memory, threads
// and handles are back where they were after the warm-up.
#ifndef STRESS_STRESS_FIXTURE_H
#define STRESS_STRESS_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "bitmap_access.h"
#include "checked_calls.h"
#include "host_fixture.h"
#include "process_usage.h"
#include "settings.h"
#include "two_cards.h"

namespace stress {

constexpr int kUserData = 4242;

class StressTest : public HostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The detection callback: checks the whole record each time.
    static void RECOGN_CALL OnCard(int event, int userData);
    static std::atomic<long long>& Callbacks();

    // Memory, threads and handles after the run against the sample taken
    // after warm-up (both taken before anything is printed: the first
    // output can open a handle of the C runtime's own).
    void ExpectUsageBack(const Usage& before, const Usage& after, const char* phase);
    // The checker's verdict, with the first failures spelt out.
    void ExpectNoFailures();
    // Lines of the log file containing needle (a plain scan; the log of a
    // stress run is too long for LogCapture's parser).
    std::size_t CountLogLines(const std::string& needle) const;
    // The simulated SDK keeps its last 100000 calls (some 3 MB); cleared
    // often, it stays small and its growth is not taken for a leak.
    void KeepCallLogShort() { sim->ClearCallLog(); }
    void Report(const char* phase, std::chrono::steady_clock::duration took, const std::string& extra = {}) const;

    std::unique_ptr<BitmapAccess> bitmaps;
    CardFacts cards[2];
    std::unique_ptr<Checker> checker;
};

}  // namespace stress

#endif
