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
