// elWriteInfo: line layout, levels, destinations.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "log_lines.h"
#include "platform_util.h"
#include "el/el_api.h"
#include "stage.h"
#include "stderr_capture.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void TearDown() override { releaseLogFile(); }

    std::string logTo(const std::string& name) {
        const std::string path = dir.AnsiFile(name);
        log.Set(path);
        return path;
    }
    std::vector<LogEntry> entriesOf(const std::string& path) {
        const auto content = support::TryReadFile(support::FromAnsi(path));
        EXPECT_TRUE(content) << path << " was not written";
        return parseLog(content.value_or(""));
    }

    support::TempDir dir;
    support::ScopedEnv log{"EL_LOG"};
    support::ScopedEnv level{"EL_LOG_LEVEL"};
};

TEST_F(LogTest, LineHasLocalTimeLevelThreadAndText) {
    const std::string path = logTo("layout.log");
    level.Clear();
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(elWriteInfo(EL_INFO, "(%s) %s", "IdCardReader::Init", "InitCommExt success"), 0);
    const std::time_t after = std::time(nullptr);

    const std::string content = support::ReadFile(support::FromAnsi(path));
    EXPECT_EQ(content.find('\r'), std::string::npos);
    const auto entries = parseLog(content);
    ASSERT_EQ(entries.size(), 1u) << content;
    EXPECT_EQ(entries[0].level, "INFO");
    EXPECT_EQ(entries[0].threadId, testThreadId());
    EXPECT_EQ(entries[0].text, "(IdCardReader::Init) InitCommExt success");

    std::tm stamp{};
    ASSERT_EQ(std::sscanf((entries[0].date + " " + entries[0].time).c_str(), "%d-%d-%d %d:%d:%d",
                          &stamp.tm_year, &stamp.tm_mon, &stamp.tm_mday, &stamp.tm_hour,
                          &stamp.tm_min, &stamp.tm_sec),
              6);
    stamp.tm_year -= 1900;
    stamp.tm_mon -= 1;
    stamp.tm_isdst = -1;
    const std::time_t logged = std::mktime(&stamp);  // read back as local time
    EXPECT_GE(logged, before - 1) << entries[0].date << " " << entries[0].time;
    EXPECT_LE(logged, after + 1) << entries[0].date << " " << entries[0].time;
}

TEST_F(LogTest, PrintfConversionsAreExpanded) {
    const std::string path = logTo("format.log");
    const long long big = 1234567890123LL;
    elWriteInfo(EL_INFO, "%d|%u|%05ld|%lld|%x|%c|%.2f|%-4s|%%", -7, 42u, 12L, big, 255, 'z', 3.14159,
                "ab");
    const auto entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "-7|42|00012|1234567890123|ff|z|3.14|ab  |%");
}

TEST_F(LogTest, EachLevelHasItsWord) {
    const std::string path = logTo("levels.log");
    level.Clear();
    const std::vector<std::pair<int, std::string>> cases = {
        {EL_FATAL, "FATAL"}, {EL_ERROR, "ERROR"}, {EL_WARN, "WARN"},
        {EL_INFO, "INFO"},   {0, "LEVEL0"},       {-3, "LEVEL-3"}};
    for (const auto& c : cases) {
        elWriteInfo(c.first, "level %d", c.first);
    }
    const auto entries = entriesOf(path);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(entries[i].level, cases[i].second);
        EXPECT_EQ(entries[i].text, "level " + std::to_string(cases[i].first));
    }
}

TEST_F(LogTest, LevelSettingDropsLessSevereEntries) {
    struct Case {
        const char* setting;  // null: unset
        std::vector<std::string> kept;
    };
    const std::vector<std::string> all = {"FATAL", "ERROR", "WARN", "INFO"};
    const std::vector<Case> cases = {
        {"1", {"FATAL"}}, {"2", {"FATAL", "ERROR"}}, {"3", {"FATAL", "ERROR", "WARN"}},
        {"4", all},       {nullptr, all},            {"0", all},
        {"9", all},       {"junk", all},             {"", all}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string setting = c.setting ? c.setting : "(unset)";
        SCOPED_TRACE("EL_LOG_LEVEL=" + setting);
        // The setting is read on every write, so it can change between entries.
        const std::string path = logTo("filter" + std::to_string(n++) + ".log");
        if (c.setting) {
            level.Set(c.setting);
        } else {
            level.Clear();
        }
        for (int l : {1, 2, 3, 4, 7}) {
            elWriteInfo(l, "entry");
        }
        elWriteInfo(EL_FATAL, "end");  // makes the file exist even if all else is dropped
        std::vector<std::string> levels;
        for (const auto& e : entriesOf(path)) {
            if (e.text == "entry") {
                levels.push_back(e.level);
            }
        }
        EXPECT_EQ(levels, c.kept);
    }
}

TEST_F(LogTest, FollowsTheLogSettingBetweenFilesAndAppends) {
    const std::string a = dir.AnsiFile("a.log");
    const std::string b = dir.AnsiFile("b.log");
    support::WriteFile(support::FromAnsi(a), "kept from before\n");
    log.Set(a);
    elWriteInfo(EL_INFO, "first");
    log.Set(b);
    elWriteInfo(EL_INFO, "second");
    log.Set(a);
    elWriteInfo(EL_INFO, "third");

    const std::string contentA = support::ReadFile(support::FromAnsi(a));
    ASSERT_EQ(contentA.rfind("kept from before\n", 0), 0u) << contentA;
    const auto entriesA = parseLog(contentA.substr(17));
    ASSERT_EQ(entriesA.size(), 2u);
    EXPECT_EQ(entriesA[0].text, "first");
    EXPECT_EQ(entriesA[1].text, "third");
    const auto entriesB = entriesOf(b);
    ASSERT_EQ(entriesB.size(), 1u);
    EXPECT_EQ(entriesB[0].text, "second");
}

TEST_F(LogTest, DashWritesToStandardError) {
    StderrCapture capture(dir.AnsiFile("stderr.txt"));
    log.Set("-");
    elWriteInfo(EL_WARN, "to %s", "stderr");
    const std::string content = capture.finish();
    EXPECT_EQ(content.find('\r'), std::string::npos);
    const auto entries = parseLog(content);
    ASSERT_EQ(entries.size(), 1u) << content;
    EXPECT_EQ(entries[0].level, "WARN");
    EXPECT_EQ(entries[0].text, "to stderr");
}

TEST_F(LogTest, UnopenableFileFallsBackToStandardError) {
    StderrCapture capture(dir.AnsiFile("stderr.txt"));
    const std::string missing = logTo("no/such/dir/el.log");
    EXPECT_EQ(elWriteInfo(EL_ERROR, "still %s", "logged"), 0);
    EXPECT_EQ(elWriteInfo(EL_ERROR, "and again"), 0);
    const auto entries = parseLog(capture.finish());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "still logged");
    EXPECT_EQ(entries[1].text, "and again");
    EXPECT_FALSE(support::TryReadFile(support::FromAnsi(missing)));
}

// The path el reports is where the lines really go.
TEST_F(LogTest, ReportsThePathItWritesTo) {
    auto reported = [] {
        const int size = elGetLogPath(nullptr, 0);
        EXPECT_GT(size, 0);
        std::string path(static_cast<std::size_t>(size), '?');
        EXPECT_EQ(elGetLogPath(path.data(), 1), size);  // too small: nothing copied
        EXPECT_EQ(path[0], '?');
        EXPECT_EQ(elGetLogPath(path.data(), size), size);
        EXPECT_EQ(path.back(), '\0');
        path.pop_back();
        return path;
    };
    const std::string file = logTo("reported.log");
    EXPECT_EQ(reported(), file);
    log.Set("-");
    EXPECT_EQ(reported(), "-");
    logTo("no/such/dir/el.log");
    EXPECT_EQ(reported(), "-");
}

TEST_F(LogTest, LongTextIsWrittenWhole) {
    const std::string path = logTo("long.log");
    std::string text(300000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 1000) {
        text[i] = static_cast<char>('a' + (i / 1000) % 26);  // catches dropped or repeated pieces
    }
    elWriteInfo(EL_INFO, "<%s>", text.c_str());
    const auto entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].text == "<" + text + ">") << "length " << entries[0].text.size();
}

TEST_F(LogTest, AnsiBytesPassThroughExactly) {
    // GBK for a file name and texts; 0x95 0x5C ends in the byte of '\'.
    const std::string gbk = "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB \x95\x5C";
    const std::string path = logTo("\xC8\xD5\xD6\xBE\x95\x5C.log");
    elWriteInfo(EL_INFO, "%s", gbk.c_str());
    elWriteInfo(EL_INFO, "\xB6\xC1\xBF\xA8\xB3\xC9\xB9\xA6 %d", 1);  // bytes in the format itself
    const auto entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, gbk);
    EXPECT_EQ(entries[1].text, "\xB6\xC1\xBF\xA8\xB3\xC9\xB9\xA6 1");
}

TEST_F(LogTest, NullFormatIsHarmless) {
    const std::string path = logTo("null.log");
    const char* volatile nothing = nullptr;
    EXPECT_EQ(elWriteInfo(EL_INFO, nothing, 1), 0);
    const auto entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "");
}

std::string libraryDirectory() {
#ifdef _WIN32
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("el.dll"), path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/") + 1);
#else
    // The library's own address of the function (the program's may be a stub).
    void* lib = dlopen("libel.so", RTLD_LAZY | RTLD_NOLOAD);
    Dl_info info{};
    if (!lib || dladdr(dlsym(lib, "elWriteInfo"), &info) == 0) {
        return {};
    }
    dlclose(lib);
    std::string p = info.dli_fname ? info.dli_fname : "";
    return p.substr(0, p.rfind('/') + 1);
#endif
}

TEST_F(LogTest, DefaultFileIsBesideTheLibrary) {
    log.Clear();
    level.Clear();
    const std::string marker = "default destination " + std::to_string(std::time(nullptr)) + " " +
                               std::to_string(testThreadId());
    elWriteInfo(EL_INFO, "%s", marker.c_str());
    releaseLogFile();
    const std::string dirOfLib = libraryDirectory();
    ASSERT_FALSE(dirOfLib.empty());
    const auto content = support::TryReadFile(support::FromAnsi(dirOfLib + "el.log"));
    ASSERT_TRUE(content) << "no el.log in " << dirOfLib;
    EXPECT_NE(content->find(" " + marker + "\n"), std::string::npos);
}

}  // namespace
