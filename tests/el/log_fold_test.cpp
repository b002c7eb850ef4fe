// Folding: a line that repeats the one before is counted, and the count
// written as one line "(el) repeated N times between T1 and T2: <text>" when
// another line comes, while the repeats go on for EL_LOG_FOLD seconds, when
// the log's path is asked, and when el is unloaded; each process folds its
// own lines; a summary goes into the file that holds the lines it counts.
// Also a log named through a symbolic link, rotated where the link points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "fresh_el.h"
#include "log_lines.h"
#include "platform_util.h"
#include "stage.h"

namespace {

namespace fs = std::filesystem;

struct Summary {
    long long count = 0;
    std::string first, last;  // "HH:MM:SS.mmm", with the date when the day is not the line's
    std::string text;
};

// The summary a text holds, if it is one.
std::optional<Summary> SummaryOf(const std::string& text) {
    static const std::regex shape(
        R"(\(el\) repeated (\d+) times? between ((?:\d{4}-\d\d-\d\d )?\d\d:\d\d:\d\d\.\d{3}) and ((?:\d{4}-\d\d-\d\d )?\d\d:\d\d:\d\d\.\d{3}): (.*))");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return std::nullopt;
    return Summary{std::stoll(m[1]), m[2], m[3], m[4]};
}

// "LEVEL text", a summary as "LEVEL (el) repeated N: text" once its times
// have been checked: in order, and none after the line's own.
std::vector<std::string> FoldedTexts(const std::string& content) {
    std::vector<std::string> out;
    for (const LogEntry& e : ParseLog(content)) {
        if (auto s = SummaryOf(e.text)) {
            EXPECT_LE(s->first, s->last) << e.text;
            EXPECT_LE(s->last, e.time) << e.text;
            EXPECT_EQ(s->count == 1, e.text.find(" 1 time between ") != std::string::npos) << e.text;
            out.push_back(e.level + " (el) repeated " + std::to_string(s->count) + ": " + s->text);
        } else {
            out.push_back(e.level + " " + e.text);
        }
    }
    return out;
}

// A symbolic link at link to target (relative to the link's folder); empty,
// or why it cannot be made. The C++ library of the Windows build makes none,
// so there the system's call is used.
std::string MakeLink(const fs::path& target, const std::string& link) {
#ifdef _WIN32
    if (!CreateSymbolicLinkW(fs::u8path(link).wstring().c_str(), target.wstring().c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return "error " + std::to_string(GetLastError());
    }
    // Wine's call says it did, and makes nothing.
    const DWORD attributes = GetFileAttributesW(fs::u8path(link).wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
               ? std::string()
               : "the system reports a link made, and there is none";
#else
    std::error_code ec;
    fs::create_symlink(target, fs::u8path(link), ec);
    return ec ? ec.message() : std::string();
#endif
}

bool IsLink(const std::string& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(fs::u8path(path).wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return fs::is_symlink(fs::u8path(path));
#endif
}

class LogFoldTest : public ::testing::Test {
protected:
    void Load() {
        el.reset();
        el.emplace();
        ASSERT_TRUE(el->Ok());
    }
    std::string Content(const std::string& file) const { return support::TryReadFile(file).value_or(""); }
    // el.log and its older copies, oldest first, one after the other.
    std::string AllOf(const std::string& file) const {
        std::string all;
        for (int i = 9; i >= 1; --i) all += Content(file + "." + std::to_string(i));
        return all + Content(file);
    }

    support::TempDir dir;
    std::string path = dir.File("el.log");
    support::ScopedEnv log{"EL_LOG", support::ToAnsi(path)};
    support::ScopedEnv fold{"EL_LOG_FOLD", std::nullopt};
    support::ScopedEnv level{"EL_LOG_LEVEL", std::nullopt};
    support::ScopedEnv maxBytes{"EL_LOG_MAX_BYTES", std::nullopt};
    support::ScopedEnv keep{"EL_LOG_KEEP", std::nullopt};
    std::optional<FreshEl> el;  // last: unloaded before the folder goes
};

// Each step: "I text" or "E text" writes the text at INFO or ERROR, "?"
// asks for the log's path; el is unloaded after the last step.
TEST_F(LogFoldTest, RepeatsAreCountedAndToldOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> fold;  // EL_LOG_FOLD
        std::vector<std::string> steps;
        std::vector<std::string> lines;  // as foldedTexts gives them
    };
    const std::vector<Case> cases = {
        {"then another line",
         std::nullopt,
         {"I a", "I a", "I a", "I b"},
         {"INFO a", "INFO (el) repeated 2: a", "INFO b"}},
        {"at unload", std::nullopt, {"I a", "I b", "I b"}, {"INFO a", "INFO b", "INFO (el) repeated 1: b"}},
        {"only the line just before", std::nullopt, {"I a", "I b", "I a"}, {"INFO a", "INFO b", "INFO a"}},
        {"the level counts", std::nullopt, {"E a", "E a", "I a"}, {"ERROR a", "ERROR (el) repeated 1: a", "INFO a"}},
        {"asked for the path",
         std::nullopt,
         {"I a", "I a", "I a", "?", "I a", "I b"},
         {"INFO a", "INFO (el) repeated 2: a", "INFO (el) repeated 1: a", "INFO b"}},
        {"nothing pending", std::nullopt, {"I a", "?", "I b"}, {"INFO a", "INFO b"}},
        {"off", "0", {"I a", "I a", "I a"}, {"INFO a", "INFO a", "INFO a"}},
        {"not understood",
         "soon",
         {"I a", "I a"},
         {"WARN (el) EL_LOG_FOLD \"soon\" is not 0 to 86400 seconds; the default 3600 is used", "INFO a",
          "INFO (el) repeated 1: a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(fs::u8path(path));
        fold.Set(c.fold);
        Load();
        for (const std::string& step : c.steps) {
            if (step == "?") {
                EXPECT_EQ(el->LogPath(), support::ToAnsi(path));
            } else {
                el->write(step[0] == 'E' ? EL_ERROR : EL_INFO, "%s", step.c_str() + 2);
            }
        }
        el.reset();
        EXPECT_EQ(FoldedTexts(Content(path)), c.lines);
    }
}

// Repeats are not written while they go on, until they have gone on for
// EL_LOG_FOLD seconds: then one line counts them, and counting starts
// again. No repeat is lost from the counts.
TEST_F(LogFoldTest, RepeatsThatGoOnAreToldEveryInterval) {
    fold.Set("1");
    Load();
    el->write(EL_INFO, "poll");
    int repeats = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2600);
    while (std::chrono::steady_clock::now() < end) {
        el->write(EL_INFO, "poll");
        ++repeats;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto whileGoingOn = FoldedTexts(Content(path));
    ASSERT_GE(whileGoingOn.size(), 3u) << "a summary a second";
    EXPECT_LE(whileGoingOn.size(), 4u);
    el.reset();
    long long counted = 0;
    const auto entries = ParseLog(Content(path));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].text, "poll");
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const auto s = SummaryOf(entries[i].text);
        ASSERT_TRUE(s) << entries[i].text;
        EXPECT_EQ(s->text, "poll");
        counted += s->count;
    }
    EXPECT_EQ(counted, repeats);
}

// Two threads, each writing its own line over and over: each line written
// out or counted exactly as often as it was logged, and a summary carries
// the id of the thread whose repeats it counts.
TEST_F(LogFoldTest, ThreadsFoldWithoutLosingACount) {
    Load();
    constexpr int kCount = 2000;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<unsigned long> ids(2);
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            ids[static_cast<std::size_t>(t)] = TestThreadId();
            ++ready;
            while (ready < 2) std::this_thread::yield();
            for (int n = 0; n < kCount; ++n) {
                el->write(EL_INFO, "thread %d", t);
                if (n % 97 == 0) std::this_thread::yield();
            }
        });
    }
    for (auto& t : threads) t.join();
    el.reset();
    std::map<std::string, long long> seen;
    for (const LogEntry& e : ParseLog(Content(path))) {
        const auto s = SummaryOf(e.text);
        const std::string text = s ? s->text : e.text;
        seen[text] += s ? s->count : 1;
        const int t = text == "thread 0" ? 0 : 1;
        EXPECT_EQ(e.threadId, ids[static_cast<std::size_t>(t)]) << e.text;
    }
    EXPECT_EQ(seen, (std::map<std::string, long long>{{"thread 0", kCount}, {"thread 1", kCount}}));
}

// Processes sharing a log each fold their own lines, and tell the count
// when they exit.
TEST_F(LogFoldTest, EachProcessFoldsItsOwnLines) {
    constexpr int kCount = 300;
    std::vector<std::future<int>> children;
    for (int p = 0; p < 2; ++p) {
        children.push_back(std::async(std::launch::async, [p] {
            return RunBinProgram("el_log_writer", {std::to_string(kCount), std::to_string(p), "same"});
        }));
    }
    for (auto& child : children) EXPECT_EQ(child.get(), 0);
    std::map<std::string, std::vector<std::string>> byProcess;
    for (const std::string& line : FoldedTexts(Content(path))) {
        byProcess[line.substr(line.size() - 7)].push_back(line);
    }
    for (const std::string tag : {"P0 same", "P1 same"}) {
        EXPECT_EQ(byProcess[tag], (std::vector<std::string>{"INFO " + tag, "INFO (el) repeated 299: " + tag}));
    }
}

// Repeats pending when the file changes: their count goes into the file
// that holds the line they repeat, and the next line into the new file.
TEST_F(LogFoldTest, CountGoesWithItsLineWhenTheFileChanges) {
    for (const bool rotated : {true, false}) {
        SCOPED_TRACE(rotated ? "rotated by el" : "renamed from outside");
        for (const char* f : {"el.log", "el.log.1", "moved.log"}) fs::remove(fs::u8path(dir.File(f)));
        // The summary itself takes the file past 150 bytes; the next line
        // rotates it.
        maxBytes.Set(rotated ? std::optional<std::string>("150") : std::nullopt);
        Load();
        el->write(EL_INFO, "first");
        el->write(EL_INFO, "repeated");
        el->write(EL_INFO, "repeated");
        el->write(EL_INFO, "repeated");
        const std::string old = rotated ? path + ".1" : dir.File("moved.log");
        if (!rotated) {
            fs::rename(fs::u8path(path), fs::u8path(old));
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // noticed within a second
        }
        el->write(EL_INFO, "after %s", std::string(100, 'x').c_str());
        el.reset();
        EXPECT_EQ(FoldedTexts(Content(old)),
                  (std::vector<std::string>{"INFO first", "INFO repeated", "INFO (el) repeated 2: repeated"}));
        EXPECT_EQ(FoldedTexts(Content(path)), (std::vector<std::string>{"INFO after " + std::string(100, 'x')}));
    }
}

// A log named through a symbolic link: the file the link names is written
// and rotated, the link left as it is, naming the live log. A link to a
// file not made yet makes it there.
TEST_F(LogFoldTest, LogThroughASymbolicLinkRotatesItsTarget) {
    for (const bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "target exists" : "no target yet");
        el.reset();
        const std::string sep = support::Stage::Sep();
        const fs::path real = fs::u8path(dir.File("real"));
        fs::remove_all(real);
        fs::remove(fs::u8path(path));
        fs::create_directory(real);
        if (targetExists) support::WriteFile(dir.File("real" + sep + "el.log"), "");
        const fs::path linkTarget = fs::path("real") / "el.log";  // relative to the link's folder
        const std::string why = MakeLink(linkTarget, path);
        if (!why.empty()) {
            GTEST_SKIP() << "no symbolic link can be made here (" << why << ")";
        }
        maxBytes.Set("300");
        keep.Set("9");
        Load();
        for (int n = 0; n < 30; ++n) el->write(EL_INFO, "line %02d", n);
        const std::string live = dir.File("real" + sep + "el.log");
        const std::string reported = el->LogPath();  // the target, as the system spells it
        EXPECT_NE(reported, support::ToAnsi(path));
        EXPECT_TRUE(fs::equivalent(fs::u8path(support::FromAnsi(reported)), fs::u8path(live))) << reported;
        el.reset();

        ASSERT_TRUE(IsLink(path)) << "the link itself was moved";
        EXPECT_FALSE(fs::exists(fs::u8path(path + ".1")));
        EXPECT_TRUE(fs::exists(fs::u8path(live + ".1"))) << "it never rotated";
        EXPECT_EQ(Content(path), Content(live)) << "the link names the live log";
        std::vector<std::string> want;
        for (int n = 0; n < 30; ++n) want.push_back("INFO line " + std::string(n < 10 ? "0" : "") + std::to_string(n));
        EXPECT_EQ(FoldedTexts(AllOf(live)), want);
    }
}

}  // namespace
