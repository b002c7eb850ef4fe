// The benchmark on Google Benchmark (native build). The tight loops are
// benchmarks with repetitions, randomly interleaved, whose medians go into
// the table; the longer measurements run once each as a benchmark.
//
//   recogn_gbench [--quick] [--tsv=FILE] [--benchmark_... flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cases.h"
#include "experiments.h"
#include "report.h"
#include "stats.h"
#include "system_probe.h"

namespace {

using namespace bench;

// Global because Google Benchmark hands a benchmark only its State and the registered arguments.
// main builds it before any benchmark runs, and each benchmark dereferences it without a check.
std::unique_ptr<BenchSession> g_session;
// The sizes of the long experiments. They are read when a benchmark runs, so main has to settle
// them before RunSpecifiedBenchmarks.
Plan g_plan;
std::map<std::string, double> g_medianNs;  // by benchmark name
// This optional and the four below stay empty when their benchmark did not run; MakeReport then
// leaves the rows out.
std::optional<Stops> g_stops;
std::optional<Detection> g_detection;
std::optional<Idle> g_idle;
std::optional<Idle> g_idleCard;
std::optional<Memory> g_memory;

// Register and MakeReport both build names here, so a median is found under the name it was
// registered with. A key "x" gives "ReadIdCard/x/recogn" and "ReadIdCard/x/direct".
std::string ReadName(const ReadCase& c, bool library) {
    return std::string("ReadIdCard/") + c.key + (library ? "/recogn" : "/direct");
}
std::string LineName(const ReadCase& c) { return std::string("ReadIdCard/") + c.key + "/el_line"; }
std::string FieldName(const FieldCase& c) { return std::string("GetIdCardData/") + c.key; }

// Runs anew for each repetition, with other benchmarks in between when interleaved, so it selects
// its own work each time. That happens before the loop and is not timed.
void ReadBench(benchmark::State& state, const ReadCase& c, bool library) {
    BenchSession& s = *g_session;
    s.Use(c.work);
    for (auto _ : state) benchmark::DoNotOptimize(library ? s.LibraryRead() : s.DirectRead());
}

void LineBench(benchmark::State& state) {
    BenchSession& s = *g_session;
    for (auto _ : state) benchmark::DoNotOptimize(s.SuccessLine());
}

// The queries are prepared ahead of the loop, so only the lookup and the write into the buffer are
// timed.
void FieldBench(benchmark::State& state, const FieldCase& c) {
    BenchSession& s = *g_session;
    PrepareFieldQueries(s);
    char buffer[256];
    for (auto _ : state) {
        benchmark::DoNotOptimize(QueryField(s, c, buffer));
        // Makes the compiler treat memory as read here, so the bytes written to the buffer in one
        // pass cannot be optimised away because the next pass overwrites them.
        benchmark::ClobberMemory();
    }
}

// The experiment does its own timing, so its median is handed over as manual time, from
// milliseconds to the seconds SetIterationTime takes: 2 ms becomes 0.002. The whole result is kept
// in g_stops, because the report needs more than the console counters.
void StopBench(benchmark::State& state) {
    for (auto _ : state) {
        g_stops = MeasureStops(*g_session, g_plan.stops);
        state.SetIterationTime(Median(g_stops->recognMs) / 1000);
        state.counters["p99_ms"] = Quantile(g_stops->recognMs, 0.99);
        state.counters["bare_p99_ms"] = Quantile(g_stops->bareMs, 0.99);
    }
}

void DetectionBench(benchmark::State& state) {
    for (auto _ : state) {
        g_detection = MeasureDetection(*g_session, g_plan.detections);
        // The console time is the median latency, while the report's verdict rests on the maximum,
        // shown here as a counter.
        state.SetIterationTime(Median(g_detection->latencyMs) / 1000);
        state.counters["max_ms"] = Max(g_detection->latencyMs);
        state.counters["read_ms"] = g_detection->readMs;
    }
}

void IdleBench(benchmark::State& state) {
    for (auto _ : state) {
        g_idle = MeasureIdle(*g_session, g_plan.idleSeconds);
        state.SetIterationTime(g_idle->seconds);
        state.counters["cpu_percent"] = g_idle->cpuPercent;
        state.counters["polls"] = g_idle->polls;
    }
}

// No CPU counter here: MakeReport passes this result to IdleLog, which reports the log's growth
// only.
void IdleCardBench(benchmark::State& state) {
    for (auto _ : state) {
        g_idleCard = MeasureIdle(*g_session, g_plan.idleCardSeconds, true);
        state.SetIterationTime(g_idleCard->seconds);
        state.counters["polls"] = g_idleCard->polls;
    }
}

void MemoryBench(benchmark::State& state) {
    for (auto _ : state) {
        g_memory = MeasureMemory(*g_session, g_plan.memoryReads);
        // Turns the time per read back into the time of the whole loop: 20 us over 1,000,000 reads
        // shows as 20 s, that is 20,000 ms.
        state.SetIterationTime(g_memory->secondsPerRead * static_cast<double>(g_memory->reads));
        state.counters["rss_1k_KiB"] = static_cast<double>(g_memory->afterFirstKiB);
        state.counters["rss_all_KiB"] = static_cast<double>(g_memory->afterAllKiB);
    }
}

// Only registers; nothing is measured until RunSpecifiedBenchmarks. Each repetition of a read
// lasts at least about 0.1 s, so 20 of them take some 2 s per benchmark, and --quick does not
// shorten that.
void Register() {
    constexpr int kRepetitions = 20;
    for (const ReadCase& c : kReadCases) {
        for (bool library : {true, false}) {
            benchmark::RegisterBenchmark(ReadName(c, library).c_str(), ReadBench, c, library)
                ->Repetitions(kRepetitions)
                ->MinTime(0.1)
                ->ReportAggregatesOnly();
        }
        // Only these cases get a benchmark of el's line, and MakeReport tests the same flag to
        // choose the kind of row.
        if (c.lineApart) {
            benchmark::RegisterBenchmark(LineName(c).c_str(), LineBench)
                ->Repetitions(kRepetitions)
                ->MinTime(0.1)
                ->ReportAggregatesOnly();
        }
    }
    for (const FieldCase& c : kFieldCases) {
        benchmark::RegisterBenchmark(FieldName(c).c_str(), FieldBench, c)
            ->Repetitions(kRepetitions)
            ->MinTime(0.05)
            ->ReportAggregatesOnly();
    }
    // One iteration and one repetition keep Google Benchmark from running a long experiment again
    // to fill its minimum time. Manual time makes it take the value given to SetIterationTime
    // instead of its own clock.
    auto once = [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    once(benchmark::RegisterBenchmark("StopIdCardDiscern", StopBench));
    once(benchmark::RegisterBenchmark("DetectionLatency", DetectionBench));
    once(benchmark::RegisterBenchmark("IdleCost", IdleBench));
    once(benchmark::RegisterBenchmark("IdleCardLying", IdleCardBench));
    once(benchmark::RegisterBenchmark("Memory", MemoryBench));
}

// Keeps the console output (without colours: it usually goes to a file)
// and takes the median of each repeated benchmark.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Mean, deviation and other aggregates arrive here too and are passed over. The
            // experiments that run once have no aggregates, so they leave nothing in the map.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // function_name is the registered name without the suffixes for repetitions and
                // minimum time, which is what MakeReport looks up. The time is in the benchmark's
                // unit, nanoseconds by default, and the tight loops keep that default.
                g_medianNs[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        // The base class does the printing; without this call the console would show no results.
        ConsoleReporter::ReportRuns(runs);
    }
};

// The figures of the benchmarks that ran (a filter may leave some out).
Report MakeReport() {
    Report report(PlatformName());
    for (const ReadCase& c : kReadCases) {
        auto library = g_medianNs.find(ReadName(c, true));
        auto direct = g_medianNs.find(ReadName(c, false));
        auto line = g_medianNs.find(LineName(c));
        // A ratio needs both sides, so a case with only one of them measured gets no rows.
        if (library == g_medianNs.end() || direct == g_medianNs.end()) continue;
        // A case whose line is timed apart is left out when that median is missing, rather than
        // reported as a plain read against the wrong budget.
        if (c.lineApart && line != g_medianNs.end()) {
            report.ReadLineApart(c.key, c.what, library->second, direct->second, line->second);
        } else if (!c.lineApart) {
            report.Read(c.key, c.what, library->second, direct->second);
        }
    }
    for (const FieldCase& c : kFieldCases) {
        auto found = g_medianNs.find(FieldName(c));
        if (found != g_medianNs.end()) report.Field(c.key, c.what, found->second);
    }
    if (g_stops) report.StopTimes(*g_stops);
    if (g_detection) report.DetectionLatency(*g_detection);
    if (g_idle) report.IdleCost(*g_idle);
    if (g_idleCard) report.IdleLog(*g_idleCard);
    if (g_memory) report.MemoryUse(*g_memory);
    // The 20 is written out here, so it has to follow kRepetitions in Register.
    report.Note("Tight loops: medians of 20 repetitions (Google Benchmark, randomly interleaved); el logged to " +
                g_session->logPath() + ".");
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    // Our own flags out, a default for interleaving in, the rest to Google Benchmark.
    std::string tsv;
    // Holds the program's name and the flags meant for Google Benchmark; --quick and --tsv= are
    // kept back, since it would reject them as unrecognized.
    std::vector<char*> args{argv[0]};
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool interleaveGiven = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            g_plan = Plan::Quick();
        } else if (std::strncmp(argv[i], "--tsv=", 6) == 0) {
            // Skips the six characters of "--tsv=", so "--tsv=out.tsv" gives "out.tsv". An empty
            // name writes no file.
            tsv = argv[i] + 6;
        } else {
            // Compares the 38 characters of the flag's name only, so a value given by the caller,
            // true or false, stops the default from being added.
            if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0) interleaveGiven = true;
            args.push_back(argv[i]);
        }
    }
    if (!interleaveGiven) args.push_back(&interleave[0]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Checked before the session is built, so a mistyped flag ends the program before any
    // measurement.
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    try {
        // Built inside the try, so that a failure to set up ends with a message and exit code 2,
        // as a failure in the benchmarks or the report does.
        g_session = std::make_unique<BenchSession>();
        Register();
        Collector collector;
        benchmark::RunSpecifiedBenchmarks(&collector);
        Report report = MakeReport();
        std::cout << "\n";
        report.Print(std::cout);
        if (!tsv.empty()) report.WriteTsv(tsv);
        // Ends the session here rather than when globals are destroyed, but only after MakeReport,
        // which still asks it for the log's path.
        g_session.reset();
    } catch (const std::exception& e) {
        std::cerr << "recogn_gbench: " << e.what() << "\n";
        return 2;
    }
    benchmark::Shutdown();
    return 0;
}
