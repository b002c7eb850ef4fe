// The benchmark as a small timing program, for the Windows build (there is
// no Google Benchmark for mingw); natively it gives the same figures.
//
//   recogn_bench [--quick] [--only PART] [--log-level N] [--tsv FILE]
//     PART: reads, instant (the reads on the instant SDK only), fields,
//     stop, detection, idle, memory or helper (the SDK in recogn's helper
//     program, beside reads and queries in this process). N: el's level (default 4); at 3 el
//     drops a successful read's line, and the instant read's rows say so.
//   recogn_bench --calls N CASE   N calls of one case and nothing else, for
//     callgrind's instruction counts. CASE: recogn or direct (a lean read),
//     instant_recogn or instant_direct (a read on the instant SDK), line
//     (el's line of a successful read), or a field case (text_null, ...)
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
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

void TimeReads(BenchSession& s, Report& report, int runs, bool instantOnly) {
    for (const ReadCase& c : kReadCases) {
        if (instantOnly && c.work != SdkWork::Instant) continue;
        s.Use(c.work);
        auto library = [&] { s.LibraryRead(); };
        auto direct = [&] { s.DirectRead(); };
        auto line = [&] { s.SuccessLine(); };
        long batch = BatchFor(library, 20);
        std::vector<double> libraryNs, directNs, lineNs;
        // Alternated, so that all see the same machine.
        for (int i = 0; i < runs; ++i) {
            libraryNs.push_back(BatchNs(library, batch));
            directNs.push_back(BatchNs(direct, batch));
            if (c.lineApart) lineNs.push_back(BatchNs(line, batch));
        }
        if (c.lineApart && !s.LogsSuccess()) {
            report.ReadLineDropped(c.key, c.what, Median(libraryNs), Median(directNs), Median(lineNs));
        } else if (c.lineApart) {
            report.ReadLineApart(c.key, c.what, Median(libraryNs), Median(directNs), Median(lineNs));
        } else {
            report.Read(c.key, c.what, Median(libraryNs), Median(directNs));
        }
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

// The median ns of one ReadIdCard through recogn.
double ReadMedianNs(BenchSession& s, SdkWork work, int runs) {
    s.Use(work);
    auto library = [&] { s.LibraryRead(); };
    long batch = BatchFor(library, 20);
    std::vector<double> ns;
    for (int i = 0; i < runs; ++i) ns.push_back(BatchNs(library, batch));
    return Median(ns);
}

std::vector<double> FieldMediansNs(BenchSession& s, int runs) {
    PrepareFieldQueries(s);
    char buffer[256];
    std::vector<double> medians;
    for (const FieldCase& c : kFieldCases) {
        auto query = [&] { QueryField(s, c, buffer); };
        long batch = BatchFor(query, 10);
        std::vector<double> ns;
        for (int i = 0; i < runs; ++i) ns.push_back(BatchNs(query, batch));
        medians.push_back(Median(ns));
    }
    return medians;
}

// The SDK in recogn's helper, its simulator forwarding to this process's.
// Reads and queries are timed in this process first, then recogn is started
// again with the helper; the two cannot alternate batch by batch, since a
// switch restarts the helper.
void TimeHelper(BenchSession& s, Report& report, int runs, const Plan& plan) {
    std::vector<const ReadCase*> reads;
    for (const ReadCase& c : kReadCases) {
        if (c.work != SdkWork::Instant) reads.push_back(&c);
    }
    std::vector<double> inProcessReadNs;
    for (const ReadCase* c : reads) inProcessReadNs.push_back(ReadMedianNs(s, c->work, runs));
    std::vector<double> inProcessFieldNs = FieldMediansNs(s, runs);

    s.UseHelper(true);
    report.SetHelper(true);
    report.Note(
        "Helper mode: no figures against direct SDK calls, the instant SDK, a bare thread's stop or memory: a "
        "direct call is made in this process while recogn's go to another, bin/instant has no helper beside it, "
        "and the helper's own memory is not this process's.");
    std::cerr << "recogn_bench: helper mode skips the direct-call, instant SDK, bare thread and memory figures "
                 "(the SDK runs in another process)\n";
    std::vector<double> helperReadNs;
    for (const ReadCase* c : reads) helperReadNs.push_back(ReadMedianNs(s, c->work, runs));
    // Each SDK call of those reads also went from the helper's simulator to
    // this one and back: timed again without that.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        s.UseSelfServedHelper(reads[i]->work);
        auto library = [&] { s.LibraryRead(); };
        long batch = BatchFor(library, 20);
        std::vector<double> ns;
        for (int r = 0; r < runs; ++r) ns.push_back(BatchNs(library, batch));
        report.HelperRead(reads[i]->key, reads[i]->what, inProcessReadNs[i], helperReadNs[i], Median(ns));
    }
    s.UseHelper(true);
    std::vector<double> helperFieldNs = FieldMediansNs(s, runs);
    for (std::size_t i = 0; i < std::size(kFieldCases); ++i) {
        report.HelperField(kFieldCases[i].key, kFieldCases[i].what, inProcessFieldNs[i], helperFieldNs[i]);
    }
    report.StopTimes(MeasureStops(s, plan.stops, false));
    report.DetectionLatency(MeasureDetection(s, plan.detections));
    report.HelperIdle(MeasureHelperAtRest(s, plan.helperIdleSeconds), false);
    report.HelperIdle(MeasureIdle(s, plan.helperIdleSeconds), true);
    report.SetHelper(false);
    s.UseHelper(false);
}

bool RepeatCase(BenchSession& s, const std::string& name, long n) {
    if (name == "recogn" || name == "direct" || name == "instant_recogn" || name == "instant_direct") {
        bool instant = name.compare(0, 8, "instant_") == 0;
        bool library = name == "recogn" || name == "instant_recogn";
        s.Use(instant ? SdkWork::Instant : SdkWork::Lean);
        for (long i = 0; i < n; ++i) library ? s.LibraryRead() : s.DirectRead();
        return true;
    }
    if (name == "line") {
        for (long i = 0; i < n; ++i) s.SuccessLine();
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
    int logLevel = BenchSession::kInfoLevel;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--tsv") == 0 && i + 1 < argc) {
            tsv = argv[++i];
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--log-level") == 0 && i + 1 < argc) {
            logLevel = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--calls") == 0 && i + 2 < argc) {
            calls = std::atol(argv[++i]);
            callCase = argv[++i];
        } else {
            std::cerr << "usage: recogn_bench [--quick] [--only PART] [--log-level N] [--tsv FILE] | --calls N CASE\n";
            return 2;
        }
    }
    try {
        if (calls > 0) {
            BenchSession session(logLevel);
            return RepeatCase(session, callCase, calls) ? 0 : 2;
        }
        Plan plan = quick ? Plan::Quick() : Plan();
        int runs = quick ? 5 : 25;
        BenchSession session(logLevel);
        Report report(PlatformName());
        auto wanted = [&](const char* part) { return only.empty() || only == part; };
        if (wanted("reads") || only == "instant") TimeReads(session, report, runs, only == "instant");
        if (wanted("fields")) TimeFields(session, report, runs);
        if (wanted("stop")) report.StopTimes(MeasureStops(session, plan.stops));
        if (wanted("detection")) report.DetectionLatency(MeasureDetection(session, plan.detections));
        if (wanted("idle")) {
            report.IdleCost(MeasureIdle(session, plan.idleSeconds));
            report.IdleLog(MeasureIdle(session, plan.idleCardSeconds, true));
        }
        if (wanted("memory")) report.MemoryUse(MeasureMemory(session, plan.memoryReads));
        if (wanted("helper")) TimeHelper(session, report, runs, plan);
        report.Note("Medians of " + std::to_string(runs) + " batches; el logged to " + session.logPath() + ".");
        report.Print(std::cout);
        if (tsv) report.WriteTsv(tsv);
        return 0;  // a missed budget shows in the table
    } catch (const std::exception& e) {
        std::cerr << "recogn_bench: " << e.what() << "\n";
        return 2;
    }
}
