// Many writers at once, and the log kept below its size by rotation: every
// entry whole, on its own line, none lost, in each writer's order; other
// processes writing the same log; the log renamed or deleted from outside.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fresh_el.h"
#include "log_lines.h"
#include "platform_util.h"
#include "stage.h"

namespace {

namespace fs = std::filesystem;

std::string PayloadOf(int writer, int n, bool longOnes) {
    const std::size_t length = longOnes && n % 50 == 49 ? 70000 : 1 + static_cast<std::size_t>(n * 37) % 200;
    return std::string(length, static_cast<char>('a' + writer));
}

// Writes count entries "T<t> N<n> <payload>" from each of threads threads.
void WriteFromThreads(const FreshEl& el, int threads, int count, bool longOnes) {
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready < threads) std::this_thread::yield();
            for (int n = 0; n < count; ++n) {
                el.write(EL_INFO, "T%d N%d %s", t, n, PayloadOf(t, n, longOnes).c_str());
            }
        });
    }
    for (auto& w : workers) w.join();
}

struct Seen {
    std::map<std::string, std::vector<int>> numbers;  // writer ("T0", "P1") -> its entry numbers in order
    std::map<std::string, std::set<unsigned long>> threadIds;
};

// Parses the entries of the files, oldest first, checking each entry whole.
Seen ReadEntries(const std::vector<std::string>& files, bool longOnes) {
    Seen seen;
    for (const std::string& file : files) {
        for (const LogEntry& e : ParseLog(support::ReadFile(file))) {
            char kind = 0;
            int w = -1, n = -1, used = 0;
            if (std::sscanf(e.text.c_str(), "%c%d N%d %n", &kind, &w, &n, &used) != 3 || used == 0) {
                ADD_FAILURE() << "not a test entry: " << e.text.substr(0, 100);
                continue;
            }
            const std::string writer = kind + std::to_string(w);
            const std::string payload =
                kind == 'T' ? PayloadOf(w, n, longOnes) : std::string(1 + static_cast<std::size_t>(n * 37) % 200, 'p');
            EXPECT_TRUE(e.text.compare(static_cast<std::size_t>(used), std::string::npos, payload) == 0)
                << writer << " entry " << n << " is damaged";
            seen.numbers[writer].push_back(n);
            seen.threadIds[writer].insert(e.threadId);
        }
    }
    return seen;
}

class LogWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.Set(support::ToAnsi(path));
        el.emplace();
        ASSERT_TRUE(el->Ok());
    }
    // el.log and its older copies, oldest first.
    std::vector<std::string> Files() const {
        std::vector<std::string> out;
        for (int i = 100; i >= 1; --i) {
            const std::string older = path + "." + std::to_string(i);
            if (fs::exists(fs::u8path(older))) out.push_back(older);
        }
        if (fs::exists(fs::u8path(path))) out.push_back(path);
        return out;
    }

    support::TempDir dir;
    std::string path = dir.File("el.log");
    support::ScopedEnv log{"EL_LOG"};
    support::ScopedEnv level{"EL_LOG_LEVEL", std::nullopt};
    support::ScopedEnv maxBytes{"EL_LOG_MAX_BYTES", std::nullopt};
    support::ScopedEnv keep{"EL_LOG_KEEP", std::nullopt};
    std::optional<FreshEl> el;
};

TEST_F(LogWritersTest, ConcurrentEntriesStayWholeAndInOrder) {
    constexpr int kThreads = 8;
    constexpr int kEntries = 250;
    // Lengths vary from short to well past any pipe or stdio buffer.
    WriteFromThreads(*el, kThreads, kEntries, true);
    const Seen seen = ReadEntries({path}, true);
    std::set<unsigned long> ids;
    for (int t = 0; t < kThreads; ++t) {
        const std::string writer = "T" + std::to_string(t);
        std::vector<int> all(kEntries);
        for (int n = 0; n < kEntries; ++n) all[n] = n;
        EXPECT_EQ(seen.numbers.at(writer), all) << writer;
        ASSERT_EQ(seen.threadIds.at(writer).size(), 1u) << writer;
        ids.insert(*seen.threadIds.at(writer).begin());
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
}

// The log is rotated before a line would take it past EL_LOG_MAX_BYTES;
// EL_LOG_KEEP older copies stay. Other processes write the same log.
TEST_F(LogWritersTest, RotationKeepsEveryLineWholeWithinTheLimit) {
    struct Case {
        const char* name;
        int maxBytes;
        int keep;
        int threads;
        int processes;  // el_log_writer children beside the threads
        int count;      // entries per writer
        bool allKept;   // else the newest entries only
    };
    const Case cases[] = {
        {"size", 2000, 3, 1, 0, 25, true},         {"keep", 2000, 2, 1, 0, 100, false},
        {"keep none", 2000, 0, 1, 0, 60, false},   {"threads", 20000, 99, 4, 0, 300, true},
        {"processes", 20000, 99, 1, 2, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        el.reset();
        for (const std::string& f : Files()) fs::remove(fs::u8path(f));
        maxBytes.Set(std::to_string(c.maxBytes));
        keep.Set(std::to_string(c.keep));
        el.emplace();
        ASSERT_TRUE(el->Ok());

        std::vector<std::future<int>> children;
        for (int p = 0; p < c.processes; ++p) {
            children.push_back(std::async(std::launch::async, [&, p] {
                return RunBinProgram("el_log_writer", {std::to_string(c.count), std::to_string(p)});
            }));
        }
        WriteFromThreads(*el, c.threads, c.count, false);
        for (auto& child : children) EXPECT_EQ(child.get(), 0);

        const std::vector<std::string> present = Files();
        EXPECT_LE(present.size(), static_cast<std::size_t>(c.keep) + 1);
        EXPECT_FALSE(fs::exists(fs::u8path(path + "." + std::to_string(c.keep + 1))));
        // Another process may append between this one's size check and its
        // write: a file can pass the limit by the lines in flight.
        const std::uintmax_t slack = c.processes * 300u;
        for (const std::string& f : present) {
            EXPECT_LE(fs::file_size(fs::u8path(f)), c.maxBytes + slack) << f;
        }
        if (c.allKept) {
            EXPECT_GT(present.size(), 1u) << "it never rotated";
        }

        const Seen seen = ReadEntries(present, false);
        std::vector<std::string> writers;
        for (int t = 0; t < c.threads; ++t) writers.push_back("T" + std::to_string(t));
        for (int p = 0; p < c.processes; ++p) writers.push_back("P" + std::to_string(p));
        for (const std::string& w : writers) {
            ASSERT_TRUE(seen.numbers.count(w)) << w << " has no entries";
            const std::vector<int>& got = seen.numbers.at(w);
            const int first = c.allKept ? 0 : c.count - static_cast<int>(got.size());
            std::vector<int> want;
            for (int n = first; n < c.count; ++n) want.push_back(n);
            EXPECT_EQ(got, want) << w;
            if (!c.allKept) {
                EXPECT_LT(got.size(), static_cast<std::size_t>(c.count));
            }
        }
    }
}

// A log renamed (by an outside log rotation) or deleted (by hand) is
// noticed, and a new one begun at the same place.
TEST_F(LogWritersTest, RenamedOrDeletedLogIsBegunAnew) {
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "renamed" : "deleted");
        const std::string moved = dir.File("moved.log");
        el->write(EL_INFO, "one");
        if (rename) {
            fs::rename(fs::u8path(path), fs::u8path(moved));
        } else {
            fs::remove(fs::u8path(path));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // noticed within a second
        el->write(EL_INFO, "two");
        const auto now = ParseLog(support::ReadFile(path));
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(now[0].text, "two");
        if (rename) {
            const auto old = ParseLog(support::ReadFile(moved));
            ASSERT_EQ(old.size(), 1u);
            EXPECT_EQ(old[0].text, "one");
        }
        el.reset();
        fs::remove(fs::u8path(path));
        el.emplace();
    }
}

}  // namespace
