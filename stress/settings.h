// How much the stress program does; every count can be set on its command
// line (see stress_main.cpp).
#ifndef STRESS_SETTINGS_H
#define STRESS_SETTINGS_H

namespace stress {

struct Settings {
    int hostThreads = 8;             // threads calling the query exports
    int iterations = 400;            // rounds of calls per host thread
    int discernCycles = 10000;       // DiscernIdCard / StopIdCardDiscern pairs
    int initCycles = 1000;           // InitIdCard / DeinitIdCard pairs with detection running
    int warmUp = 20;                 // rounds (or cycles) before the resources are sampled
    long long memorySlackKb = 1024;  // growth of memory allowed for allocator noise
    // Handles allowed to stay: Windows gives a critical section its wait
    // event at its first contention and keeps it until the section is
    // deleted, so a lock of the C runtime or the system first contended in
    // the run (not in the warm-up) adds one. A leak per call or cycle shows
    // as hundreds.
#ifdef _WIN32
    int handleSlack = 2;
#else
    int handleSlack = 0;
#endif
};

Settings& settings();

}  // namespace stress

#endif
