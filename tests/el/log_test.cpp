// elWriteInfo and elGetLogPath: line layout, levels, settings read once,
// and where the lines go when the chosen place cannot take them.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>
#endif

#include "fresh_el.h"
#include "log_lines.h"
#include "platform_util.h"
#include "stage.h"
#include "stderr_capture.h"

namespace {

namespace fs = std::filesystem;

// The environment variable of the per-user log folder.
constexpr const char* kUserFolderVar = support::kWindows ? "LOCALAPPDATA" : "XDG_STATE_HOME";

// Each test points the settings at its own folder, loads a copy of el, logs through it and reads
// the file back. The order of the members matters: they are destroyed from the last to the first,
// so el goes while the folder and the settings still stand.
class LogTest : public ::testing::Test {
public:  // the cases of a table set the fixture up
    // A new el whose log goes to the named file in dir.
    std::string LogTo(const std::string& name) {
        // The setting must be in place before the first line is written, since el reads it then.
        // The path stays in ANSI bytes, the form that EL_LOG takes and LogPath gives back.
        const std::string path = dir.AnsiFile(name);
        log.Set(path);
        Load();
        return path;
    }
    // ASSERT_TRUE leaves only this function: after a failed load LogTo still returns its path,
    // with the failure already recorded.
    void Load() {
        el.reset();  // the old copy goes first
        el.emplace();
        ASSERT_TRUE(el->Ok());
    }
    // A file that was not written is recorded as a failure and then parsed as empty text. The
    // caller gets no entries, so it has to check the size before it indexes.
    std::vector<LogEntry> EntriesOf(const std::string& ansiPath) {
        const auto content = support::TryReadFile(support::FromAnsi(ansiPath));
        EXPECT_TRUE(content) << ansiPath << " was not written";
        return ParseLog(content.value_or(""));
    }
    std::vector<std::string> TextsOf(const std::string& ansiPath) {
        std::vector<std::string> texts;
        for (const LogEntry& e : EntriesOf(ansiPath)) texts.push_back(e.level + " " + e.text);
        return texts;
    }

    support::TempDir dir;
    support::ScopedEnv log{"EL_LOG"};
    support::ScopedEnv level{"EL_LOG_LEVEL", std::nullopt};
    support::ScopedEnv maxBytes{"EL_LOG_MAX_BYTES", std::nullopt};
    support::ScopedEnv keep{"EL_LOG_KEEP", std::nullopt};
    support::ScopedEnv userFolder{kUserFolderVar};
    support::ScopedEnv home{"HOME"};
    // Read end of the pipe that one case of PlaceAndFallbacks opens; -1 while there is none. That
    // test closes it and sets it back.
    int pipeReader = -1;
    std::optional<FreshEl> el;  // last: unloaded before the folders go
};

TEST_F(LogTest, LineHasLocalTimeLevelThreadAndText) {
    const std::string path = LogTo("layout.log");
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(el->write(EL_INFO, "(%s) %s", "IdCardReader::Init", "InitCommExt success"), 0);
    const std::time_t after = std::time(nullptr);

    const std::string content = support::ReadFile(support::FromAnsi(path));
    EXPECT_EQ(content.find('\r'), std::string::npos);
    const auto entries = ParseLog(content);
    ASSERT_EQ(entries.size(), 1u) << content;
    EXPECT_EQ(entries[0].level, "INFO");
    EXPECT_EQ(entries[0].threadId, TestThreadId());
    EXPECT_EQ(entries[0].text, "(IdCardReader::Init) InitCommExt success");

    std::tm stamp{};
    // The last %d stops at the dot, so the milliseconds are left unread: "14:20:01.123" gives 14,
    // 20 and 1. All six fields must convert before the stamp is used.
    ASSERT_EQ(std::sscanf((entries[0].date + " " + entries[0].time).c_str(), "%d-%d-%d %d:%d:%d", &stamp.tm_year,
                          &stamp.tm_mon, &stamp.tm_mday, &stamp.tm_hour, &stamp.tm_min, &stamp.tm_sec),
              6);
    // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. With tm_isdst at
    // -1, mktime itself finds out whether summer time holds.
    stamp.tm_year -= 1900;
    stamp.tm_mon -= 1;
    stamp.tm_isdst = -1;
    const std::time_t logged = std::mktime(&stamp);  // read back as local time
    // A second of slack on each side keeps the test from failing when the clocks are read close to
    // the edge of a second.
    EXPECT_GE(logged, before - 1) << entries[0].date << " " << entries[0].time;
    EXPECT_LE(logged, after + 1) << entries[0].date << " " << entries[0].time;
}

// The date and time are formatted once a second and kept: lines within one
// second and across seconds each carry their own time, in order.
TEST_F(LogTest, TimesFollowTheClockAcrossSeconds) {
    const std::string path = LogTo("times.log");
    // 2100 ms crosses at least two edges of a second, so lines fall into three seconds or more.
    // With 20 ms between them there can be about 105 lines; asking for more than 20 leaves room
    // for a slow machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
    int ticks = 0;
    while (std::chrono::steady_clock::now() < end) {
        el->write(EL_INFO, "tick %d", ticks++);  // each its own text: repeats would be folded
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto entries = EntriesOf(path);
    ASSERT_GT(entries.size(), 20u);
    std::string last;
    std::vector<std::string> seconds;
    for (const LogEntry& e : entries) {
        const std::string stamp = e.date + " " + e.time;
        // Comparing as text is comparing by time here, because the fields have fixed widths and
        // run from year to millisecond. Equal stamps pass, as two lines may share a millisecond.
        EXPECT_LE(last, stamp);
        last = stamp;
        // The first 19 characters, "2026-12-23 14:20:01", leave out the milliseconds.
        const std::string second = stamp.substr(0, 19);
        if (seconds.empty() || seconds.back() != second) seconds.push_back(second);
    }
    EXPECT_GE(seconds.size(), 3u);
}

TEST_F(LogTest, PrintfConversionsAreExpanded) {
    const std::string path = LogTo("format.log");
    // Too large for 32 bits, so reading %lld at the wrong width would give another number.
    const long long big = 1234567890123LL;
    el->write(EL_INFO, "%d|%u|%05ld|%lld|%x|%c|%.2f|%-4s|%%", -7, 42u, 12L, big, 255, 'z', 3.14159, "ab");
    const auto entries = EntriesOf(path);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "-7|42|00012|1234567890123|ff|z|3.14|ab  |%");
}

TEST_F(LogTest, EachLevelHasItsWord) {
    const std::string path = LogTo("levels.log");
    // A level without a word is written by its number, 0 as LEVEL0 and -3 as LEVEL-3. Both lie
    // below the default limit of 4 and so are kept.
    const std::vector<std::pair<int, std::string>> cases = {{EL_FATAL, "FATAL"}, {EL_ERROR, "ERROR"}, {EL_WARN, "WARN"},
                                                            {EL_INFO, "INFO"},   {0, "LEVEL0"},       {-3, "LEVEL-3"}};
    for (const auto& c : cases) {
        el->write(c.first, "level %d", c.first);
    }
    const auto entries = EntriesOf(path);
    ASSERT_EQ(entries.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(entries[i].level, cases[i].second);
        EXPECT_EQ(entries[i].text, "level " + std::to_string(cases[i].first));
    }
}

// Each setting that is not understood gives one warning line, at the first
// call, and its default.
TEST_F(LogTest, SettingsAndTheirDefaults) {
    struct Case {
        const char* variable;
        const char* value;  // null: unset
        std::vector<std::string> kept;
        const char* warning;  // the (el) line, or null
    };
    const std::vector<std::string> all = {"FATAL", "ERROR", "WARN", "INFO"};
    const std::vector<Case> cases = {
        {"EL_LOG_LEVEL", "1", {"FATAL"}, nullptr},
        {"EL_LOG_LEVEL", "2", {"FATAL", "ERROR"}, nullptr},
        {"EL_LOG_LEVEL", "3", {"FATAL", "ERROR", "WARN"}, nullptr},
        {"EL_LOG_LEVEL", "4", all, nullptr},
        {"EL_LOG_LEVEL", nullptr, all, nullptr},
        {"EL_LOG_LEVEL", "", all, nullptr},
        {"EL_LOG_LEVEL", "0", all, "EL_LOG_LEVEL \"0\" is not 1 to 4; the default 4 is used"},
        {"EL_LOG_LEVEL", "9", all, "EL_LOG_LEVEL \"9\" is not 1 to 4; the default 4 is used"},
        {"EL_LOG_LEVEL", "junk", all, "EL_LOG_LEVEL \"junk\" is not 1 to 4; the default 4 is used"},
        {"EL_LOG_LEVEL", " 2", all, "EL_LOG_LEVEL \" 2\" is not 1 to 4; the default 4 is used"},
        {"EL_LOG_MAX_BYTES", "0", all,
         "EL_LOG_MAX_BYTES \"0\" is not a number of bytes from 1 to 2^62; the default 8388608 is used"},
        {"EL_LOG_KEEP", "100", all, "EL_LOG_KEEP \"100\" is not 0 to 99; the default 3 is used"},
        {"EL_LOG_KEEP", "-1", all, "EL_LOG_KEEP \"-1\" is not 0 to 99; the default 3 is used"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        // Covers the fixture's own setting for this one case, and must exist before LogTo loads el
        // and the first line reads it. The number in the file name keeps the cases' lines apart.
        support::ScopedEnv setting(c.variable, c.value ? std::optional<std::string>(c.value) : std::nullopt);
        const std::string path = LogTo("settings" + std::to_string(n++) + ".log");
        // Level 7 is above the highest limit, so no case lists it. The same text can be used five
        // times because a line of another level does not count as a repeat.
        for (int l : {1, 2, 3, 4, 7}) {
            el->write(l, "entry");
        }
        // FATAL passes every limit, so this line is written in each case, and its text matches
        // neither filter below. A repeat count still pending would be written before it, start
        // with "(el) " and fail the check of the warnings.
        el->write(EL_FATAL, "end");
        const auto entries = EntriesOf(path);
        std::vector<std::string> levels, warnings;
        for (const auto& e : entries) {
            if (e.text == "entry") levels.push_back(e.level);
            if (e.text.rfind("(el) ", 0) == 0) warnings.push_back(e.level + " " + e.text);
        }
        EXPECT_EQ(levels, c.kept);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{"WARN (el) " + std::string(c.warning)}
                                      : std::vector<std::string>{});
        if (c.warning) {
            EXPECT_EQ(entries.front().text, "(el) " + std::string(c.warning)) << "the warning comes first";
        }
    }
}

// The settings are read at the first line and never again: a host thread
// may be changing the environment at any later time.
TEST_F(LogTest, SettingsAreReadOnceAtTheFirstLine) {
    const std::string a = dir.AnsiFile("a.log");
    const std::string b = dir.AnsiFile("b.log");
    // The old content must survive: el adds to a file that is already there.
    support::WriteFile(support::FromAnsi(a), "kept from before\n");
    log.Set(a);
    Load();
    log.Set("-");  // before the first line: still read
    log.Set(a);
    el->write(EL_INFO, "first");
    // If either setting were read again, "second" would be missing from the first file: it would
    // go to b.log, or be dropped as INFO under a limit of 1.
    log.Set(b);
    level.Set("1");
    el->write(EL_INFO, "second");
    EXPECT_EQ(el->LogPath(), a);

    const std::string content = support::ReadFile(support::FromAnsi(a));
    ASSERT_EQ(content.rfind("kept from before\n", 0), 0u) << content;
    // Skips the 17 bytes of "kept from before\n", which ParseLog would report as not being a log
    // line.
    const auto entries = ParseLog(content.substr(17));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "first");
    EXPECT_EQ(entries[1].text, "second");
    EXPECT_FALSE(fs::exists(fs::u8path(support::FromAnsi(b))));
}

// Where the lines go: the chosen or default file; when that cannot take
// them, the per-user file, with a line there naming the place and why;
// when neither can, standard error. A pipe, a device or a folder is refused
// at once, as a path that cannot be opened is.
TEST_F(LogTest, PlaceAndFallbacks) {
    enum class Goes { Chosen, Default, User, Home, StandardError };
    struct Case {
        const char* name;
        // Runs after Load, because a case may need el's own folder, and before the first line,
        // because the settings are read then. The returned value becomes EL_LOG.
        std::function<std::optional<std::string>(LogTest&)> setUp;  // EL_LOG, or nullopt for unset
        Goes goes;
        bool note;  // an (el) line says why
    };
    // Leaves the given folder as the only per-user place: with HOME unset, nothing else can stand
    // in for it.
    auto userAt = [](LogTest& t, const std::string& folder) {
        t.userFolder.Set(support::ToAnsi(folder));
        t.home.Set(std::nullopt);
    };
    const std::vector<Case> cases = {
        {"default place",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return std::nullopt;
         },
         Goes::Default, false},
        {"default place unusable",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             // A folder that bears the log's own name keeps the default file from being opened.
             fs::create_directory(fs::u8path(t.el->Dir() + support::Stage::Sep() + "el.log"));
             return std::nullopt;
         },
         Goes::User, true},
        {"chosen file",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return t.dir.AnsiFile("chosen.log");
         },
         Goes::Chosen, false},
        {"missing folder",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return t.dir.AnsiFile("no") + support::Stage::Sep() + "el.log";
         },
         Goes::User, true},
        {"a folder",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return support::ToAnsi(t.dir.path());
         },
         Goes::User, true},
        {"a device",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return std::string(support::kWindows ? "NUL" : "/dev/null");
         },
         Goes::User, true},
#ifndef _WIN32
        {"a pipe nobody opened",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             const std::string fifo = t.dir.File("fifo");
             // Opening a pipe for writing normally waits until a reader comes, so a plain open
             // would hang here.
             EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             return fifo;
         },
         Goes::User, true},
        {"a pipe nobody reads",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             const std::string fifo = t.dir.File("fifo2");
             EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             // With O_NONBLOCK the read end opens although nobody writes yet. A writer could now
             // open the pipe as well, so el has to refuse it for being a pipe and not because the
             // open fails.
             t.pipeReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
             EXPECT_GE(t.pipeReader, 0);
             return fifo;
         },
         Goes::User, true},
        {"per-user folder from HOME",
         [&](LogTest& t) {
             t.userFolder.Set(std::nullopt);
             t.home.Set(t.dir.File("home"));
             return t.dir.File("no") + "/el.log";
         },
         Goes::Home, true},
#endif
        {"no per-user folder",
         [&](LogTest& t) {
             t.userFolder.Set(std::nullopt);
             t.home.Set(std::nullopt);
             return t.dir.AnsiFile("no") + support::Stage::Sep() + "el.log";
         },
         Goes::StandardError, true},
        {"per-user folder unusable",
         [&](LogTest& t) {
             // A plain file stands where the per-user folder should be, so no folder can be made
             // below it.
             support::WriteFile(t.dir.File("a-file"), "x");
             userAt(t, t.dir.File("a-file"));
             return t.dir.AnsiFile("no") + support::Stage::Sep() + "el.log";
         },
         Goes::StandardError, true},
        {"standard error chosen",
         [&](LogTest& t) {
             userAt(t, t.dir.File("state"));
             return std::string("-");
         },
         Goes::StandardError, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        const std::optional<std::string> chosen = c.setUp(*this);
        log.Set(chosen);
        StderrCapture capture(dir.AnsiFile("stderr.txt"));
        // The call runs on its own thread so that a log that blocks is noticed after ten seconds.
        // LogPath is asked after the line is written and so names the place really used, which
        // need not be the chosen one.
        auto call = std::async(std::launch::async, [&] {
            el->write(EL_ERROR, "hello %s", "there");
            return el->LogPath();
        });
        ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the log blocked";
        const std::string reported = call.get();
        const std::string stderrText = capture.Finish();
        const std::string defaultPlace = support::ToAnsi(el->Dir()) + support::Stage::Sep() + "el.log";
        // The cases only name the folder "state"; el makes it and "recogn" inside it before it can
        // write there.
        const std::string userPlace =
            support::ToAnsi(dir.File("state")) + support::Stage::Sep() + "recogn" + support::Stage::Sep() + "el.log";
        std::string expected;
        switch (c.goes) {
            case Goes::Chosen: expected = *chosen; break;
            case Goes::Default: expected = defaultPlace; break;
            case Goes::User: expected = userPlace; break;
            case Goes::Home: expected = dir.File("home") + "/.local/state/recogn/el.log"; break;
            case Goes::StandardError: expected = "-"; break;
        }
        EXPECT_EQ(reported, expected);
        std::vector<std::string> texts;
        if (expected == "-") {
            for (const LogEntry& e : ParseLog(stderrText)) texts.push_back(e.level + " " + e.text);
        } else {
            texts = TextsOf(expected);
        }
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), "ERROR hello there");
        if (c.note) {
            ASSERT_EQ(texts.size(), 2u);
            // The warning names the place that was tried first: the chosen path or, with EL_LOG
            // unset, the default one. Only its start is compared, up to the bracket, which leaves
            // the wording of the reason free.
            const std::string failed = chosen ? *chosen : defaultPlace;
            EXPECT_EQ(texts[0].rfind("WARN (el) the log cannot be written to " + failed + " (", 0), 0u) << texts[0];
        } else {
            EXPECT_EQ(texts.size(), 1u);
        }
#ifndef _WIN32
        if (pipeReader >= 0) {
            char buffer[64];
            // The read end does not block: read gives 0 when no writer has the pipe open and -1
            // when one has but sent nothing. Anything above 0 would be log bytes.
            EXPECT_LE(::read(pipeReader, buffer, sizeof buffer), 0) << "a line went into the pipe";
            ::close(pipeReader);
            pipeReader = -1;
        }
#endif
        // el is unloaded first so that its file is closed before the folder is removed. Without
        // the removal the next case that falls back would find this one's lines and count too
        // many. The error code keeps a folder that was never made from throwing.
        el.reset();
        std::error_code ec;
        fs::remove_all(fs::u8path(dir.File("state")), ec);
    }
}

// When the lines must go to standard error as the last resort, a standard
// error that nobody reads takes what it can and the rest is dropped: the
// call returns.
TEST_F(LogTest, StalledStandardErrorDoesNotBlockTheFallback) {
    // With no per-user folder and a chosen folder that does not exist, standard error is the only
    // place left.
    userFolder.Set(std::nullopt);
    home.Set(std::nullopt);
    log.Set(dir.AnsiFile("no") + support::Stage::Sep() + "el.log");
    Load();
#ifdef _WIN32
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, writeEnd);
    auto release = [&] {
        SetStdHandle(STD_ERROR_HANDLE, saved);
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
    };
#else
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Filled to the brim, then blocking again, as a standard error is.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    // Ends when the full pipe makes write fail instead of wait, which it does only while
    // O_NONBLOCK is set.
    while (::write(fds[1], block.data(), block.size()) > 0) {}
    // The flag belongs to the open pipe and not to the descriptor, so the copy that dup2 puts in
    // place of standard error blocks as well.
    fcntl(fds[1], F_SETFL, 0);
    const int saved = dup(STDERR_FILENO);
    dup2(fds[1], STDERR_FILENO);
    auto release = [&] {
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(fds[0]);
        close(fds[1]);
    };
#endif
    auto call = std::async(std::launch::async, [&] {
        for (int i = 0; i < 100; ++i) el->write(EL_ERROR, "line %d", i);
        return el->LogPath();
    });
    // Kept in a variable and checked after release: an ASSERT here would leave the test with the
    // process's standard error still on the stalled pipe.
    const bool returned = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release();  // unblocks a call that did block, so the test can end
    EXPECT_TRUE(returned) << "a line waited for standard error";
    EXPECT_EQ(call.get(), "-");
}

#ifndef _WIN32
// A line that the disk could take only part of leaves the file; the next
// line begins on a line of its own.
TEST_F(LogTest, AfterAFullDiskTheNextLineStartsOnItsOwnLine) {
    const std::string path = LogTo("full.log");
    el->write(EL_INFO, "before");
    const auto size = fs::file_size(path);
    struct sigaction ignore {
    }, old{};
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. Once it is
    // ignored, the write fails with an error, much as on a full disk.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. A write that
    // crosses the limit is cut to the 40 bytes that fit.
    limit.rlim_cur = size + 40;  // room for part of the next line only
    setrlimit(RLIMIT_FSIZE, &limit);
    el->write(EL_INFO, "cut short %s", std::string(200, 'c').c_str());
    el->write(EL_INFO, "dropped");
    // The limit holds for every file the process writes, so it is lifted as soon as the two lines
    // have been tried.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    el->write(EL_INFO, "after");

    const std::string content = support::ReadFile(path);
    // The cut line fills offsets size to size + 39, so the newline that ends it, written once
    // there is room again, stands at size + 40. "dropped" found no room at all and must not appear
    // after it.
    const std::size_t cut = content.find('\n', size);
    ASSERT_NE(cut, std::string::npos) << content;
    EXPECT_EQ(cut, size + 40) << "the cut line ends where the disk did";
    const auto entries = ParseLog(content.substr(cut + 1));
    ASSERT_EQ(entries.size(), 1u) << content;
    EXPECT_EQ(entries[0].text, "after");
}
#endif

TEST_F(LogTest, LongTextIsWrittenWhole) {
    const std::string path = LogTo("long.log");
    std::string text(300000, 'x');
    // Marks every thousandth character with a letter that moves on each time: a at 0, b at 1000,
    // and a again at 26000. Pieces that changed places would show, which a run of equal characters
    // would hide.
    for (std::size_t i = 0; i < text.size(); i += 1000) {
        text[i] = static_cast<char>('a' + (i / 1000) % 26);  // catches dropped or repeated pieces
    }
    el->write(EL_INFO, "<%s>", text.c_str());
    // Shows that nothing of the long text is left over in the next line.
    el->write(EL_INFO, "short after long");
    const auto entries = EntriesOf(path);
    ASSERT_EQ(entries.size(), 2u);
    // EXPECT_EQ would print both texts of 300000 characters on a failure, so only the length is
    // shown.
    EXPECT_TRUE(entries[0].text == "<" + text + ">") << "length " << entries[0].text.size();
    EXPECT_EQ(entries[1].text, "short after long");
}

TEST_F(LogTest, AnsiBytesPassThroughExactly) {
    // GBK for a file name and texts; 0x95 0x5C ends in the byte of '\'.
    const std::string gbk = "\xC9\xED\xB7\xDD\xD6\xA4\xBA\xC5\xC2\xEB \x95\x5C";
    // The file name ends in the same byte before its extension. Code that looks for the last '\'
    // byte by byte would split the name in the middle of a character.
    const std::string path = LogTo("\xC8\xD5\xD6\xBE\x95\x5C.log");
    el->write(EL_INFO, "%s", gbk.c_str());
    el->write(EL_INFO, "\xB6\xC1\xBF\xA8\xB3\xC9\xB9\xA6 %d", 1);  // bytes in the format itself
    const auto entries = EntriesOf(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, gbk);
    EXPECT_EQ(entries[1].text, "\xB6\xC1\xBF\xA8\xB3\xC9\xB9\xA6 1");
    EXPECT_EQ(el->LogPath(), path);
}

TEST_F(LogTest, NullFormatIsHarmless) {
    const std::string path = LogTo("null.log");
    // volatile hides the null from the compiler, which could otherwise warn about a null format or
    // build on its never being null.
    const char* volatile nothing = nullptr;
    EXPECT_EQ(el->write(EL_INFO, nothing, 1), 0);
    const auto entries = EntriesOf(path);
    ASSERT_EQ(entries.size(), 1u);
    // The entry is still written, with nothing after the space that follows the thread id, and
    // ParseLog returns that as an empty text.
    EXPECT_EQ(entries[0].text, "");
}

}  // namespace
