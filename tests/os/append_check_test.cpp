// The doctor's question whether a log could be appended to: answered
// without leaving a file behind that was not there, and with the system's
// reason when it cannot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "os/append_file.h"
#include "scratch_dir.h"

namespace {
std::string Contents(const std::string& utf8Path) {
    std::ifstream in(std::filesystem::u8path(utf8Path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(AppendCheckTest, AnswersForNewExistingAndUnwritablePaths) {
    ScratchDir dir;
    const std::string existing = dir.Write("kept.log", "a line\n");
    std::filesystem::create_directories(std::filesystem::u8path(dir.Utf8Path("folder")));
    struct Case {
        const char* name;
        std::string path;
        bool appendable;
    };
    const Case cases[] = {
        {"new file", dir.Utf8Path("new.log"), true},
        // Hangul is in neither the runner's ANSI code page nor Latin-1: only
        // a UTF-8 path reaches the file.
        {"new file, name outside the ANSI code page", dir.Utf8Path("\xED\x95\x9C.log"), true},
        {"existing file", dir.Utf8Path("kept.log"), true},
        {"a folder", dir.Utf8Path("folder"), false},
        {"in a missing folder", dir.Utf8Path("missing/new.log"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool existed = std::filesystem::exists(std::filesystem::u8path(c.path));
        const std::optional<std::string> problem = os::AppendProblem(c.path);
        EXPECT_EQ(!problem, c.appendable) << problem.value_or("");
        if (problem) {
            EXPECT_FALSE(problem->empty());
        }
        // What was not there is not left there.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::u8path(c.path)), existed);
    }
    EXPECT_EQ(Contents(existing), "a line\n");
}
