#include "experiments.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "bare_thread.h"
#include "stats.h"
#include "system_probe.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The detection callback: a plain C function, so its state is global.
struct CardEvents {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    Clock::time_point last;
};
CardEvents g_events;

void RECOGN_CALL OnCard(int, int) {
    Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(g_events.mutex);
        g_events.last = now;
        ++g_events.count;
    }
    g_events.changed.notify_all();
}

int EventCount() {
    std::lock_guard<std::mutex> lock(g_events.mutex);
    return g_events.count;
}

// An empty reader, no overrides and an empty record, as after InitIdCard:
// each poll then goes past the gate to Read_Content and finds no card. (One
// read that passes the gate and finds no card empties the record.)
void EmptyReader(BenchSession& s) {
    s.SimClearOverride(nullptr);
    s.SimSetResult("Authenticate", 1);
    s.SimPlaceCard(-1);
    s.LibraryRead();
    s.SimClearOverride(nullptr);
}

void Start(BenchSession& s) {
    if (s.DiscernIdCard(&OnCard, 0) != 0) throw std::runtime_error("DiscernIdCard failed");
}

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(line); pos != std::string::npos; pos = text.find(line, pos + 1)) ++n;
    return n;
}

long long FileBytes(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long long>(size);
}

// Waits until the detection thread has made its first poll.
void WaitForFirstPoll(BenchSession& s) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (s.CallLog().find("Authenticate") == std::string::npos) {
        if (Clock::now() > deadline) throw std::runtime_error("detection made no poll");
        std::this_thread::sleep_for(milliseconds(1));
    }
}

}  // namespace

Stops MeasureStops(BenchSession& s, int count, bool withBare) {
    EmptyReader(s);
    std::mt19937 random(1);
    // Somewhere in the first tenth of the 500 ms pause that follows the poll.
    std::uniform_int_distribution<int> pauseMs(5, 50);
    Stops stops;
    BareThread bare;
    for (int i = 0; i < count; ++i) {
        s.SimClearCallLog();
        Start(s);
        WaitForFirstPoll(s);
        std::this_thread::sleep_for(milliseconds(pauseMs(random)));
        Clock::time_point t0 = Clock::now();
        int stopped = s.StopIdCardDiscern();
        Clock::time_point t1 = Clock::now();
        if (stopped != 0) throw std::runtime_error("StopIdCardDiscern failed");
        stops.recognMs.push_back(MsBetween(t0, t1));
        if (!withBare) continue;

        bare.Start();
        std::this_thread::sleep_for(milliseconds(pauseMs(random)));
        t0 = Clock::now();
        bare.Stop();
        stops.bareMs.push_back(MsBetween(t0, Clock::now()));
    }
    return stops;
}

Detection MeasureDetection(BenchSession& s, int count) {
    Detection d;
    s.Use(SdkWork::Files);
    std::vector<double> reads;
    for (int i = 0; i < 21; ++i) {
        Clock::time_point t0 = Clock::now();
        s.LibraryRead();
        reads.push_back(MsBetween(t0, Clock::now()));
    }
    d.readMs = Median(reads);

    EmptyReader(s);
    Start(s);
    std::mt19937 random(2);
    // Spread the placements over the poll cycle.
    std::uniform_int_distribution<int> waitMs(100, 600);
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(milliseconds(waitMs(random)));
        int before = EventCount();
        Clock::time_point placed = Clock::now();
        s.SimPlaceCard(0);
        std::unique_lock<std::mutex> lock(g_events.mutex);
        if (!g_events.changed.wait_for(lock, std::chrono::seconds(3), [&] { return g_events.count > before; })) {
            throw std::runtime_error("no callback within 3 s of laying a card");
        }
        d.latencyMs.push_back(MsBetween(placed, g_events.last));
        lock.unlock();
        s.SimPlaceCard(-1);
    }
    s.StopIdCardDiscern();
    return d;
}

Idle MeasureIdle(BenchSession& s, double seconds, bool cardLying) {
    const char* poll = cardLying ? "Authenticate" : "Read_Content(2)";
    if (cardLying) {
        s.SimClearOverride(nullptr);
        s.SimPlaceCard(0);
    } else {
        EmptyReader(s);
    }
    int events = EventCount();
    s.SimClearCallLog();
    Start(s);
    WaitForFirstPoll(s);
    if (cardLying) {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (EventCount() == events) {
            if (Clock::now() > deadline) throw std::runtime_error("detection did not read the card");
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    // The second idle poll has begun: the first has written its line.
    std::size_t idleFrom = Count(s.CallLog(), "Authenticate");
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (Count(s.CallLog(), "Authenticate") < idleFrom + 2) {
        if (Clock::now() > deadline) throw std::runtime_error("detection stopped polling");
        std::this_thread::sleep_for(milliseconds(1));
    }
    std::size_t pollsBefore = Count(s.CallLog(), poll);
    long long log0 = FileBytes(s.logPath());
    unsigned long helper = s.InHelper() ? s.HelperProcessId() : 0;
    double helper0 = helper ? OtherProcessCpuSeconds(helper) : -1;
    double cpu0 = ProcessCpuSeconds();
    double main0 = ThreadCpuSeconds();
    Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double cpu1 = ProcessCpuSeconds();
    double main1 = ThreadCpuSeconds();
    double helper1 = helper ? OtherProcessCpuSeconds(helper) : -1;
    Clock::time_point t1 = Clock::now();
    long long log1 = FileBytes(s.logPath());
    std::size_t polls = Count(s.CallLog(), poll) - pollsBefore;
    s.TellFoldedRepeats();
    long long log2 = FileBytes(s.logPath());
    s.StopIdCardDiscern();

    Idle idle;
    idle.seconds = MsBetween(t0, t1) / 1000;
    idle.cpuPercent = ((cpu1 - cpu0) - (main1 - main0)) / idle.seconds * 100;
    idle.polls = static_cast<int>(polls);
    idle.stepPercent = CpuTimeStepSeconds() / idle.seconds * 100;
    // el may have begun a new file meanwhile, the full one renamed to ".1".
    idle.logBytes = log1 >= log0 ? log1 - log0 : FileBytes(s.logPath() + ".1") - log0 + log1;
    idle.countBytes = log2 >= log1 ? log2 - log1 : 0;
    idle.cardLying = cardLying;
    if (helper0 >= 0 && helper1 >= 0) {
        idle.helperCpuPercent = (helper1 - helper0) / idle.seconds * 100;
        idle.helperStepPercent = OtherProcessCpuStepSeconds() / idle.seconds * 100;
    }
    return idle;
}

Idle MeasureHelperAtRest(BenchSession& s, double seconds) {
    s.StopIdCardDiscern();
    unsigned long helper = s.HelperProcessId();
    if (helper == 0) throw std::runtime_error("no helper process to measure");
    s.SimClearCallLog();
    Idle idle;
    double cpu0 = OtherProcessCpuSeconds(helper);
    Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double cpu1 = OtherProcessCpuSeconds(helper);
    idle.seconds = MsBetween(t0, Clock::now()) / 1000;
    idle.polls = static_cast<int>(Count(s.CallLog(), "Authenticate"));
    if (cpu0 >= 0 && cpu1 >= 0) {
        idle.helperCpuPercent = (cpu1 - cpu0) / idle.seconds * 100;
        idle.helperStepPercent = OtherProcessCpuStepSeconds() / idle.seconds * 100;
    }
    idle.cpuPercent = idle.helperCpuPercent;
    return idle;
}

Memory MeasureMemory(BenchSession& s, long reads) {
    constexpr long kFirst = 1000;
    s.Use(SdkWork::Lean);
    s.SimClearCallLog();
    Memory m;
    m.reads = reads;
    Clock::time_point t0 = Clock::now();
    for (long i = 1; i <= reads; ++i) {
        if (s.LibraryRead() != 0) m.allRead = false;
        if (i % 1000 == 0) s.SimClearCallLog();
        if (i == kFirst) m.afterFirstKiB = ResidentKiB();
    }
    m.secondsPerRead = MsBetween(t0, Clock::now()) / 1000 / static_cast<double>(reads);
    m.afterAllKiB = ResidentKiB();
    return m;
}

}  // namespace bench
