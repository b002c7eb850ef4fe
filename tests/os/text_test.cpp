// Text between the ANSI code page, UTF-16 and UTF-8, and the SDK's texts
// round-tripped in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/text.h"

TEST(TextTest, AnsiAndUtf8ConvertBothWays) {
#ifdef _WIN32
    // The runner's ANSI code page is 936 (GBK).
    const std::string ansi = "\xD5\xC5\xC8\xFD";
    const std::string utf8 = "\xE5\xBC\xA0\xE4\xB8\x89";
#else
    const std::string ansi = "\xE5\xBC\xA0\xE4\xB8\x89";
    const std::string utf8 = ansi;
#endif
    EXPECT_EQ(os::AnsiToUtf8(ansi), utf8);
    EXPECT_EQ(os::Utf8ToAnsi(utf8), ansi);
    EXPECT_EQ(os::Utf8ToAnsi(""), "");
    EXPECT_EQ(os::AnsiToUtf8("plain"), "plain");
}

TEST(TextTest, RoundTripKeepsValidTextAndSettlesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        bool unchanged;  // on every system
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "ID 110101", true},
        {"gbk", "\xD5\xC5\xC8\xFD", true},
        {"lone_lead_byte", "AB\x81", false},
        {"only_lead_bytes", std::string(128, '\x81'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t capacity = c.text.size() * os::kAnsiRoundTripGrowth + 1;
        std::vector<char> buffer(capacity, '\0');
        c.text.copy(buffer.data(), c.text.size());
        os::AnsiRoundTrip(buffer.data(), capacity);
        const std::string once = buffer.data();
        if (c.unchanged || os::kAnsiRoundTripGrowth == 1) {
            EXPECT_EQ(once, c.text);
        }
        // Whatever it became, it is steady: a second trip changes nothing.
        os::AnsiRoundTrip(buffer.data(), capacity);
        EXPECT_EQ(std::string(buffer.data()), once);
    }
}

TEST(TextTest, ErrorCodesHaveWordsWithoutTrailingPunctuation) {
    const std::string text = os::ErrorText(2);  // ERROR_FILE_NOT_FOUND, ENOENT
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), '\n');
}

// What the tool prints must be valid UTF-8 whatever the SDK or the system
// handed out: on POSIX each byte that is not part of a valid sequence
// becomes U+FFFD, and valid text goes through untouched.
TEST(TextTest, AnsiToValidUtf8RepairsOnlyWhatIsNotUtf8) {
#ifdef _WIN32
    EXPECT_EQ(os::AnsiToValidUtf8("\xD5\xC5\xC8\xFD"), "\xE5\xBC\xA0\xE4\xB8\x89");  // GBK under the runner
    EXPECT_EQ(os::AnsiCodePage(), 936u);
    EXPECT_EQ(os::CodePageToUtf8("\xD3\xC0\xBE\xD3\xD6\xA4", 936), "\xE6\xB0\xB8\xE5\xB1\x85\xE8\xAF\x81");
#else
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ASCII and two to four byte sequences", "a\xC3\xA9\xE5\xBC\xA0\xF0\x9F\x98\x80",
         "a\xC3\xA9\xE5\xBC\xA0\xF0\x9F\x98\x80"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a" + r + "b"},
        {"GBK bytes", "\xD5\xC5", r + r},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", r + r + r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut short at the end", "ok\xE5\xBC", "ok" + r + r},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::AnsiToValidUtf8(c.in), c.out);
    }
    EXPECT_EQ(os::AnsiCodePage(), std::nullopt);
    EXPECT_EQ(os::CodePageToUtf8("\xD3\xC0", 936), std::nullopt);
#endif
}
