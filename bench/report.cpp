/*
 * Turns measurements into rows of finished text, each with a key, a figure, a value, a budget and
 * a verdict. The public methods take medians or whole experiment results, work out ratios,
 * differences and daily rates, and compare them with the budgets below. Their rows pass through
 * Add, which marks them when helper mode is on, so SetHelper has to come before the rows it
 * concerns. Print and WriteTsv then write the rows in the order they were added.
 */
#include "report.h"

#include <cstdio>
#include <fstream>

#include "stats.h"

namespace bench {
namespace {

// Budgets.
constexpr double kMaxReadRatio = 2.0;
// Applies in ReadLineDropped only; a plain read is held to kMaxReadRatio.
constexpr double kMaxOwnReadRatio = 1.3;  // instant SDK, el's line dropped
constexpr double kMaxFieldNs = 200;       // natively
constexpr double kMaxStopP99Ms = 5;
constexpr double kPollPauseMs = 500;
constexpr double kMaxIdlePercent = 0.1;
constexpr double kMaxGrowthKiB = 64;
constexpr double kMaxLogDayBytes = 256.0 * 1024;
constexpr double kCountsADay = 24;         // el tells repeats that go on once an hour
constexpr double kMaxHelperAddedMs = 0.5;  // a read through the helper, over one in this process
constexpr double kMaxHelperFieldNs = 100;
constexpr double kHelperDetectionMs = 2;  // detection's extra allowance with the helper

// The unit goes in through %s, so " %" prints as it stands. Callers also use it to join or close
// text: Fixed(530, 1, ")") gives "530.0)".
std::string Fixed(double v, int decimals, const char* unit = "") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, unit);
    return buf;
}

// 1000000 -> "1,000,000".
std::string Grouped(long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: in 12345 that is at
        // index 2, with 3 left, giving "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

bool Native(const std::string& platform) { return platform == "native"; }

}  // namespace

// The one place where rows are made, so the helper's mark cannot be missed: "read_x" becomes
// "helper_read_x". Rows added before SetHelper(true) keep their plain keys.
void Report::Add(std::string key, std::string figure, std::string value, std::string budget, Verdict v) {
    if (m_helper) {
        key = "helper_" + key;
        figure = "Helper mode: " + figure;
    }
    m_rows.push_back({std::move(key), std::move(figure), std::move(value), std::move(budget), v});
}

const char* Report::Word(Verdict v) {
    switch (v) {
        case Verdict::Ok: return "ok";
        case Verdict::Miss: return "MISS";
        // A row without a verdict gets an empty last column, which tells a figure given for
        // information from one that was judged.
        case Verdict::None: break;
    }
    return "";
}

// Takes nanoseconds and prints microseconds: 150000 against 100000 gives 150.0 us, 100.0 us and a
// ratio of 1.50, which is ok. The verdict uses the unrounded ratio, so 2.004 prints as 2.00 and is
// still a MISS.
void Report::Read(const std::string& key, const std::string& what, double libraryNs, double directNs) {
    double ratio = libraryNs / directNs;
    Add("read_" + key + "_recogn", "ReadIdCard, " + what + ": recogn", Fixed(libraryNs / 1000, 1, " us"), "",
        Verdict::None);
    Add("read_" + key + "_direct", "ReadIdCard, " + what + ": direct SDK calls", Fixed(directNs / 1000, 1, " us"), "",
        Verdict::None);
    Add("read_" + key + "_ratio", "ReadIdCard, " + what + ": recogn / direct", Fixed(ratio, 2),
        "<= " + Fixed(kMaxReadRatio, 0), Within(ratio <= kMaxReadRatio));
}

// Gives the ratio with and without el's line: 900 ns for recogn, 300 direct and 500 for the line
// make 3.00 and, from (900 - 500) / 300, 1.33. Neither is judged.
void Report::ReadLineApart(const std::string& key, const std::string& what, double libraryNs, double directNs,
                           double lineNs) {
    double ratio = (libraryNs - lineNs) / directNs;
    std::string prefix = "ReadIdCard, " + what + ": ";
    Add("read_" + key + "_recogn", prefix + "recogn", Fixed(libraryNs, 0, " ns"), "", Verdict::None);
    Add("read_" + key + "_direct", prefix + "direct SDK calls", Fixed(directNs, 0, " ns"), "", Verdict::None);
    Add("read_" + key + "_line", prefix + "el's line \"Read Card Info Success!\" on its own", Fixed(lineNs, 0, " ns"),
        "", Verdict::None);
    Add("read_" + key + "_ratio", prefix + "recogn / direct", Fixed(libraryNs / directNs, 2), "", Verdict::None);
    Add("read_" + key + "_less_line_ratio", prefix + "recogn less el's line / direct", Fixed(ratio, 2), "",
        Verdict::None);
}

// The judged ratio still includes el's call that drops the line; the last row takes it off for
// information. With 360 ns for recogn, 300 direct and 15 for the call, the ratios are 1.20, within
// the 1.3 allowed, and 1.15.
void Report::ReadLineDropped(const std::string& key, const std::string& what, double libraryNs, double directNs,
                             double droppedLineNs) {
    double ratio = libraryNs / directNs;
    std::string prefix = "ReadIdCard, " + what + ", el dropping that line: ";
    Add("read_" + key + "_quiet_recogn", prefix + "recogn", Fixed(libraryNs, 0, " ns"), "", Verdict::None);
    Add("read_" + key + "_quiet_direct", prefix + "direct SDK calls", Fixed(directNs, 0, " ns"), "", Verdict::None);
    Add("read_" + key + "_quiet_ratio", prefix + "recogn / direct", Fixed(ratio, 2), "<= " + Fixed(kMaxOwnReadRatio, 1),
        Within(ratio <= kMaxOwnReadRatio));
    Add("read_" + key + "_quiet_line", prefix + "el's call that drops it, on its own", Fixed(droppedLineNs, 0, " ns"),
        "", Verdict::None);
    Add("read_" + key + "_quiet_own_ratio", prefix + "recogn less that call / direct",
        Fixed((libraryNs - droppedLineNs) / directNs, 2), "", Verdict::None);
}

void Report::Field(const std::string& key, const std::string& what, double ns) {
    bool native = Native(m_platform);
    // The budget is shown on every platform but judged on the native one only; elsewhere the
    // verdict stays empty.
    Add("field_" + key, "GetIdCardData, " + what, Fixed(ns, 0, " ns"), "< " + Fixed(kMaxFieldNs, 0, " ns (native)"),
        native ? Within(ns < kMaxFieldNs) : Verdict::None);
}

void Report::StopTimes(const Stops& stops) {
    const std::vector<double>& ms = stops.recognMs;
    double p99 = Quantile(ms, 0.99);
    std::string n = std::to_string(ms.size());
    Add("stop_median", "StopIdCardDiscern in the pause: median of " + n, Fixed(Median(ms), 3, " ms"), "",
        Verdict::None);
    Add("stop_p99", "StopIdCardDiscern in the pause: 99th percentile", Fixed(p99, 3, " ms"),
        "< " + Fixed(kMaxStopP99Ms, 0, " ms"), Within(p99 < kMaxStopP99Ms));
    // Without samples of the bare thread there is no floor to compare with, so the row is left
    // out.
    if (stops.bareMs.empty()) return;
    Add("stop_bare", "A bare thread woken from its pause and joined: median / 99th percentile",
        Fixed(Median(stops.bareMs), 3, " / ") + Fixed(Quantile(stops.bareMs, 0.99), 3, " ms"), "(the system's floor)",
        Verdict::None);
}

// The limit is one pause, one read and, in helper mode, 2 ms more: with a read of 30 ms that is
// 530 ms, or 532 ms through the helper. The maximum is judged, not the median, because a card laid
// just after a poll waits out the whole pause.
void Report::DetectionLatency(const Detection& d) {
    double allowance = m_helper ? kHelperDetectionMs : 0;
    double limit = kPollPauseMs + d.readMs + allowance;
    double max = Max(d.latencyMs);
    std::string n = std::to_string(d.latencyMs.size());
    Add("detect_median", "Card laid to callback: median of " + n, Fixed(Median(d.latencyMs), 1, " ms"),
        "(pause " + Fixed(kPollPauseMs, 0, " ms)"), Verdict::None);
    Add("detect_max", "Card laid to callback: maximum", Fixed(max, 1, " ms") + " (limit " + Fixed(limit, 1, ")"),
        m_helper ? "<= 500 ms + one read + 2 ms" : "<= 500 ms + one read", Within(max <= limit));
}

void Report::IdleCost(const Idle& idle) {
    std::string value = Fixed(idle.cpuPercent, 4, " %") + " (" + std::to_string(idle.polls) + " polls in " +
                        Fixed(idle.seconds, 0, " s");
    // Leaves the parenthesis open for the Add below to close. A step under 0.0001 % is finer than
    // the last decimal printed for the value, so it is not mentioned.
    if (idle.stepPercent >= 0.0001) value += "; steps of " + Fixed(idle.stepPercent, 3, " %");
    Add("idle_cpu", "Idle detection, empty reader: CPU of one core", value + ")",
        "< " + Fixed(kMaxIdlePercent, 1, " %"), Within(idle.cpuPercent < kMaxIdlePercent));
    // One call gives the CPU row and the log row, so the same result must not be passed to IdleLog
    // as well.
    IdleLog(idle);
}

// With 100 bytes in 60 s and a count line of 100 bytes, the day comes to 144000 + 2400 = 146400
// bytes, shown as 143.0 KiB and within the 256 KiB allowed. The run's seconds are a divisor and
// must not be zero.
void Report::IdleLog(const Idle& idle) {
    // A day at the desk: the bytes el's log grew by in the timed run, at
    // that rate, and el's count of the repeated poll line once an hour.
    double perDay =
        static_cast<double>(idle.logBytes) / idle.seconds * 86400 + kCountsADay * static_cast<double>(idle.countBytes);
    std::string value = Fixed(perDay / 1024, 1, " KiB") + " (" + std::to_string(idle.logBytes) + " bytes in " +
                        std::to_string(idle.polls) + " polls, a count of " + std::to_string(idle.countBytes) +
                        " bytes an hour)";
    // The two keys let one report hold both the empty reader and the lying card.
    Add(idle.cardLying ? "idle_card_log_day" : "idle_log_day",
        std::string("Idle detection, ") + (idle.cardLying ? "card lying on the reader" : "empty reader") +
            ": log bytes in 24 hours (the timed run's rate and 24 counts)",
        value, "< " + Fixed(kMaxLogDayBytes / 1024, 0, " KiB"), Within(perDay < kMaxLogDayBytes));
}

void Report::MemoryUse(const Memory& m) {
    // Both sizes become double before the subtraction, so memory that shrank gives a negative
    // growth, which is within the budget.
    double growth = static_cast<double>(m.afterAllKiB) - static_cast<double>(m.afterFirstKiB);
    Add("rss_1k", "Resident size after 1,000 reads", Grouped(static_cast<long>(m.afterFirstKiB)) + " KiB", "",
        Verdict::None);
    Add("rss_all", "Resident size after " + Grouped(m.reads) + " reads",
        Grouped(static_cast<long>(m.afterAllKiB)) + " KiB", "", Verdict::None);
    // Small growth alone is not enough: when allRead is false the row is a MISS whatever the size.
    Add("rss_growth", "Growth between the two", Fixed(growth, 0, " KiB"), "<= " + Fixed(kMaxGrowthKiB, 0, " KiB"),
        Within(growth <= kMaxGrowthKiB && m.allRead));
    Add("read_lean_loop", "Time per read in that loop", Fixed(m.secondsPerRead * 1e6, 1, " us"), "", Verdict::None);
}

// Here the difference is judged, not the ratio: 100000 ns in this process and 350000 through the
// helper add 0.250 ms, within the 0.5 allowed. The self-served run is held to the same budget
// against the same in-process time.
void Report::HelperRead(const std::string& key, const std::string& what, double inProcessNs, double helperNs,
                        double selfServedNs) {
    double addedMs = (helperNs - inProcessNs) / 1e6;
    double selfAddedMs = (selfServedNs - inProcessNs) / 1e6;
    std::string prefix = "ReadIdCard, " + what + ": ";
    Add("read_" + key + "_in_process", prefix + "SDK in this process", Fixed(inProcessNs / 1000, 1, " us"), "",
        Verdict::None);
    Add("read_" + key, prefix + "SDK in the helper", Fixed(helperNs / 1000, 1, " us"), "", Verdict::None);
    Add("read_" + key + "_added", prefix + "time the helper adds", Fixed(addedMs, 3, " ms"),
        "<= " + Fixed(kMaxHelperAddedMs, 1, " ms"), Within(addedMs <= kMaxHelperAddedMs));
    Add("read_" + key + "_self_served", prefix + "SDK in the helper, its simulator serving itself",
        Fixed(selfServedNs / 1000, 1, " us"), "", Verdict::None);
    Add("read_" + key + "_self_served_added", prefix + "time the helper adds, its simulator serving itself",
        Fixed(selfAddedMs, 3, " ms"), "<= " + Fixed(kMaxHelperAddedMs, 1, " ms"),
        Within(selfAddedMs <= kMaxHelperAddedMs));
}

// Uses the same key as Field, so only the prefix that Add puts on after SetHelper(true) keeps the
// two apart. The helper's time itself is judged, on every platform, and the in-process time is
// only shown beside it.
void Report::HelperField(const std::string& key, const std::string& what, double inProcessNs, double helperNs) {
    Add("field_" + key, "GetIdCardData, " + what,
        Fixed(helperNs, 0, " ns") + " (in this process " + Fixed(inProcessNs, 0, " ns)"),
        "<= " + Fixed(kMaxHelperFieldNs, 0, " ns"), Within(helperNs <= kMaxHelperFieldNs));
}

void Report::HelperIdle(const Idle& idle, bool detecting) {
    std::string key = detecting ? "idle_cpu" : "rest_cpu";
    std::string figure = detecting ? "Idle detection, empty reader: the helper's CPU of one core"
                                   : "Initialised, no detection: the helper's CPU of one core";
    std::string budget = "< " + Fixed(kMaxIdlePercent, 1, " %");
    // A negative percentage marks a figure that could not be measured. The row stays in the table
    // with its budget but gets no verdict, as the comparison below would otherwise pass it.
    if (idle.helperCpuPercent < 0) {
        Add(key, figure, "not measured (the system gives no CPU time of the helper)", budget, Verdict::None);
        return;
    }
    std::string value = Fixed(idle.helperCpuPercent, 4, " %") + " (" + std::to_string(idle.polls) + " polls in " +
                        Fixed(idle.seconds, 0, " s");
    if (idle.helperStepPercent >= 0.0001) value += "; steps of " + Fixed(idle.helperStepPercent, 3, " %");
    Add(key, figure, value + ")", budget, Within(idle.helperCpuPercent < kMaxIdlePercent));
}

// Writes a Markdown table with the values aligned right. Each note follows after an empty line, so
// that it becomes a paragraph of its own and not another table row.
void Report::Print(std::ostream& out) const {
    out << "| Figure (" << m_platform << ") | Value | Budget | |\n|---|---:|---|---|\n";
    for (const Row& r : m_rows) {
        out << "| " << r.figure << " | " << r.value << " | " << r.budget << " | " << Word(r.verdict) << " |\n";
    }
    for (const std::string& note : m_notes) out << "\n" << note << "\n";
}

// Binary mode keeps the line ends a bare newline on Windows too, so the builds' files have one
// form. The notes and the platform's name are not written, and an earlier file at the path is
// replaced.
void Report::WriteTsv(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Row& r : m_rows) {
        out << r.key << '\t' << r.figure << '\t' << r.value << '\t' << r.budget << '\t' << Word(r.verdict) << '\n';
    }
}

}  // namespace bench
