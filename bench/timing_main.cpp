// The benchmark as a small timing program, for the Windows build (there is
// no Google Benchmark for mingw); natively it gives the same figures.
//
//   recogn_bench [--quick] [--only PART] [--tsv FILE]
//     PART: reads, fields, stop, detection, idle or memory
//   recogn_bench --calls N CASE   N calls of one case and nothing else, for
//     callgrind's instruction counts. CASE: recogn or direct (a lean read),
//     or a field case (text_null, number_buffer, ...)
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cases.h"
#include "experiments.h"
#include "loop_timer.h"
#include "report.h"
#include "stats.h"
#include "system_probe.h"

namespace {

using namespace bench;

void TimeReads(BenchSession& s, Report& report, int runs) {
    for (const ReadCase& c : kReadCases) {
        s.Use(c.work);
        auto library = [&] { s.LibraryRead(); };
        auto direct = [&] { s.DirectRead(); };
        long batch = BatchFor(library, 20);
        std::vector<double> libraryNs, directNs;
        // Alternated, so that both see the same machine.
        for (int i = 0; i < runs; ++i) {
            libraryNs.push_back(BatchNs(library, batch));
            directNs.push_back(BatchNs(direct, batch));
        }
        report.Read(c.key, c.what, Median(libraryNs), Median(directNs));
    }
}

void TimeFields(BenchSession& s, Report& report, int runs) {
    PrepareFieldQueries(s);
    char buffer[256];
    for (const FieldCase& c : kFieldCases) {
        auto query = [&] { QueryField(s, c, buffer); };
        long batch = BatchFor(query, 10);
        std::vector<double> ns;
        for (int i = 0; i < runs; ++i) ns.push_back(BatchNs(query, batch));
        report.Field(c.key, c.what, Median(ns));
    }
}

bool RepeatCase(BenchSession& s, const std::string& name, long n) {
    if (name == "recogn" || name == "direct") {
        s.Use(SdkWork::Lean);
        for (long i = 0; i < n; ++i) name == "recogn" ? s.LibraryRead() : s.DirectRead();
        return true;
    }
    for (const FieldCase& c : kFieldCases) {
        if (name != c.key) continue;
        PrepareFieldQueries(s);
        char buffer[256];
        for (long i = 0; i < n; ++i) QueryField(s, c, buffer);
        return true;
    }
    std::cerr << "recogn_bench: no case " << name << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    const char* tsv = nullptr;
    long calls = 0;
    std::string callCase;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--tsv") == 0 && i + 1 < argc) {
            tsv = argv[++i];
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--calls") == 0 && i + 2 < argc) {
            calls = std::atol(argv[++i]);
            callCase = argv[++i];
        } else {
            std::cerr << "usage: recogn_bench [--quick] [--only PART] [--tsv FILE] | --calls N CASE\n";
            return 2;
        }
    }
    try {
        if (calls > 0) {
            BenchSession session;
            return RepeatCase(session, callCase, calls) ? 0 : 2;
        }
        Plan plan = quick ? Plan::Quick() : Plan();
        int runs = quick ? 5 : 25;
        BenchSession session;
        Report report(PlatformName());
        auto wanted = [&](const char* part) { return only.empty() || only == part; };
        if (wanted("reads")) TimeReads(session, report, runs);
        if (wanted("fields")) TimeFields(session, report, runs);
        if (wanted("stop")) report.StopTimes(MeasureStops(session, plan.stops));
        if (wanted("detection")) report.DetectionLatency(MeasureDetection(session, plan.detections));
        if (wanted("idle")) report.IdleCost(MeasureIdle(session, plan.idleSeconds));
        if (wanted("memory")) report.MemoryUse(MeasureMemory(session, plan.memoryReads));
        report.Note("Medians of " + std::to_string(runs) + " batches; el logged to " + session.logPath() + ".");
        report.Print(std::cout);
        if (tsv) report.WriteTsv(tsv);
        return 0;  // a missed budget shows in the table
    } catch (const std::exception& e) {
        std::cerr << "recogn_bench: " << e.what() << "\n";
        return 2;
    }
}
