// elWriteInfo from many threads at once: every entry whole, on its own line.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log_lines.h"
#include "platform_util.h"
#include "el/el_api.h"
#include "stage.h"

namespace {

TEST(LogThreadsTest, ConcurrentEntriesStayWholeAndInOrder) {
    support::TempDir dir;
    support::ScopedEnv log("EL_LOG");
    support::ScopedEnv level("EL_LOG_LEVEL");
    const std::string path = dir.AnsiFile("threads.log");
    log.Set(path);
    level.Clear();

    constexpr int kThreads = 8;
    constexpr int kEntries = 250;
    // Lengths vary from short to well past any pipe or stdio buffer.
    auto payloadLength = [](int n) { return n % 50 == 49 ? 70000 : 1 + (n * 37) % 900; };

    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < kThreads) {
                std::this_thread::yield();
            }
            for (int n = 0; n < kEntries; ++n) {
                const std::string payload(payloadLength(n), static_cast<char>('a' + t));
                elWriteInfo(EL_INFO, "T%d N%d %s", t, n, payload.c_str());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    releaseLogFile();

    const auto entries = parseLog(support::ReadFile(support::FromAnsi(path)));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kThreads * kEntries));
    std::map<int, int> nextOf;                 // thread -> next expected entry
    std::map<int, unsigned long> threadIdOf;   // thread -> id in the log
    for (const auto& e : entries) {
        int t = -1, n = -1, used = 0;
        ASSERT_EQ(std::sscanf(e.text.c_str(), "T%d N%d %n", &t, &n, &used), 2)
            << e.text.substr(0, 100);
        ASSERT_TRUE(t >= 0 && t < kThreads) << e.text.substr(0, 100);
        ASSERT_EQ(n, nextOf[t]++) << "thread " << t;
        ASSERT_TRUE(e.text.compare(used, std::string::npos,
                                   std::string(payloadLength(n), static_cast<char>('a' + t))) == 0)
            << "thread " << t << " entry " << n << " is damaged";
        if (!threadIdOf.count(t)) {
            threadIdOf[t] = e.threadId;
        }
        ASSERT_EQ(e.threadId, threadIdOf[t]);
    }
    std::set<unsigned long> ids;
    for (const auto& [t, id] : threadIdOf) {
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
