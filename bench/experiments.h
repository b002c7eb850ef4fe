// The measurements that are not a tight loop: stopping detection, detection
// latency, the idle cost of polling and memory over many reads. Each one
// sets the simulator up itself and leaves detection stopped.
#ifndef BENCH_EXPERIMENTS_H
#define BENCH_EXPERIMENTS_H

#include <cstddef>
#include <vector>

#include "bench_session.h"

namespace bench {

// How many samples each measurement takes.
struct Plan {
    int stops = 200;
    int detections = 40;
#ifdef _WIN32
    // Windows counts CPU time in clock ticks: in 60 s one tick is 0.017 to 0.026 %.
    double idleSeconds = 60;
#else
    double idleSeconds = 10;
#endif
    long memoryReads = 1000000;
    double idleCardSeconds = 10;  // the card lying on the reader: its log only
#ifdef _WIN32
    double helperIdleSeconds = 30;  // each of the helper's two: steps of 0.033 % under Wine
#else
    double helperIdleSeconds = 10;
#endif

    static Plan Quick() { return {20, 6, 2, 20000, 2, 2}; }
};

struct Stops {
    // Milliseconds each StopIdCardDiscern took, called while the detection
    // thread was in its pause after a poll of the empty reader.
    std::vector<double> recognMs;
    // The same for a bare thread (bare_thread.h), stopped in turn with
    // recogn's, so that both see the same machine.
    std::vector<double> bareMs;  // empty when not asked for
};
Stops MeasureStops(BenchSession& s, int count, bool withBare = true);

struct Detection {
    std::vector<double> latencyMs;  // simPlaceCard to the callback
    double readMs = 0;              // median of one ReadIdCard of the same card
};
// Cards laid on the reader at moments spread over the poll cycle.
Detection MeasureDetection(BenchSession& s, int count);

struct Idle {
    double cpuPercent = 0;   // of one core: process CPU less the main thread's
    double seconds = 0;      // wall time measured
    int polls = 0;           // reads the SDK saw meanwhile
    double stepPercent = 0;  // the figure's resolution: one CPU-time step
    long long logBytes = 0;  // what el's log grew by meanwhile
    // The line el then wrote, asked for its log, counting the polls' repeated
    // line; once an hour while they go on.
    long long countBytes = 0;
    bool cardLying = false;
    // With the SDK in recogn's helper: that process's CPU of one core over
    // the same span (negative when the system does not tell it), and the
    // step it advances in.
    double helperCpuPercent = -1;
    double helperStepPercent = 0;
};
// Detection polling an empty reader, or one with the card it read lying on
// it, while the main thread sleeps. Measured from the third poll: the first
// poll's line, written once, is not part of a day's rate.
Idle MeasureIdle(BenchSession& s, double seconds, bool cardLying = false);

// The helper's CPU over seconds while recogn is initialised and does
// nothing (no detection); cpuPercent is the helper's, as helperCpuPercent.
Idle MeasureHelperAtRest(BenchSession& s, double seconds);

struct Memory {
    std::size_t afterFirstKiB = 0;  // resident size after the first 1,000 reads
    std::size_t afterAllKiB = 0;    // ... after all of them
    long reads = 0;
    double secondsPerRead = 0;
    bool allRead = true;
};
// Reads through recogn on the lean SDK; the simulator's call log is
// cleared every 1,000 reads so that it weighs the same at both points.
Memory MeasureMemory(BenchSession& s, long reads);

}  // namespace bench

#endif
