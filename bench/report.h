// The figures of one run, each beside its budget, printed as one table and
// written as tab-separated lines for scripts/bench to merge the builds.
#ifndef BENCH_REPORT_H
#define BENCH_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "experiments.h"

namespace bench {

class Report {
public:
    explicit Report(std::string platform) : m_platform(std::move(platform)) {}

    // One ReadIdCard against the direct baseline, both medians in ns.
    void Read(const std::string& key, const std::string& what, double libraryNs, double directNs);
    // The same with el's line of a successful read timed on its own, and
    // recogn's read less that line against the baseline.
    void ReadLineApart(const std::string& key, const std::string& what, double libraryNs, double directNs,
                       double lineNs);
    // The same read with el dropping that line (a lower log level): recogn's
    // own cost against the baseline, and el's call that drops it on its own.
    void ReadLineDropped(const std::string& key, const std::string& what, double libraryNs, double directNs,
                         double droppedLineNs);
    // One GetIdCardData call, median in ns.
    void Field(const std::string& key, const std::string& what, double ns);
    void StopTimes(const Stops& stops);
    void DetectionLatency(const Detection& d);
    // The CPU and log of an empty reader.
    void IdleCost(const Idle& idle);
    // The log alone (of a card lying on the reader).
    void IdleLog(const Idle& idle);
    void MemoryUse(const Memory& m);

    // The rows added from here on are of the SDK in recogn's helper: their
    // keys begin "helper_", their figures say so, and detection's limit
    // allows for the round trips.
    void SetHelper(bool helper) { m_helper = helper; }
    // One ReadIdCard in this process, through the helper and through the
    // helper whose simulator serves itself, medians in ns, and the time the
    // helper adds in both.
    void HelperRead(const std::string& key, const std::string& what, double inProcessNs, double helperNs,
                    double selfServedNs);
    // One GetIdCardData call through the helper, beside the same call in
    // this process, medians in ns.
    void HelperField(const std::string& key, const std::string& what, double inProcessNs, double helperNs);
    // The helper process's CPU: at rest, or polling an empty reader.
    void HelperIdle(const Idle& idle, bool detecting);
    void Note(const std::string& text) { m_notes.push_back(text); }

    void Print(std::ostream& out) const;
    // key, figure, value, budget, verdict: one line per figure.
    void WriteTsv(const std::string& path) const;

private:
    enum class Verdict { None, Ok, Miss };
    struct Row {
        std::string key, figure, value, budget;
        Verdict verdict;
    };
    void Add(std::string key, std::string figure, std::string value, std::string budget, Verdict v);
    static Verdict Within(bool ok) { return ok ? Verdict::Ok : Verdict::Miss; }
    static const char* Word(Verdict v);

    std::string m_platform;
    std::vector<Row> m_rows;
    std::vector<std::string> m_notes;
    bool m_helper = false;
};

}  // namespace bench

#endif
