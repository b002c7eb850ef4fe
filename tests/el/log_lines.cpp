/*
 * Turns the bytes of a log back into entries that tests can compare, and gives the thread id to
 * compare them with. ParseLog cuts the content at newlines and checks each line's four leading
 * fields against a pattern. A line that does not match becomes a test failure and yields no entry,
 * so the entry count shows the loss too.
 */
#include "log_lines.h"

#include <gtest/gtest.h>

#include <regex>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

std::vector<LogEntry> ParseLog(const std::string& content) {
    // Only the short prefix goes through the regex: std::regex recurses per
    // character and would overflow the stack on long texts.
    static const std::regex prefix(R"((\d{4}-\d{2}-\d{2}) (\d{2}:\d{2}:\d{2}\.\d{3}) ([A-Z]+|LEVEL-?\d+) (\d+) )");
    std::vector<LogEntry> entries;
    EXPECT_TRUE(content.empty() || content.back() == '\n') << "last entry lacks its newline";
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string line = content.substr(start, end - start);
        std::size_t textStart = 0;
        // Steps past four spaces to where the text begins: in "2026-12-23 14:20:01.123 INFO 77 a
        // b" it stops at 32, the "a".
        for (int field = 0; field < 4 && textStart != std::string::npos; ++field) {
            textStart = line.find(' ', textStart);
            textStart = textStart == std::string::npos ? textStart : textStart + 1;
        }
        const std::string head = line.substr(0, textStart);
        std::smatch m;
        if (textStart != std::string::npos && std::regex_match(head, m, prefix)) {
            entries.push_back({m[1], m[2], m[3], std::stoul(m[4]), line.substr(textStart)});
        } else {
            ADD_FAILURE() << "not a log line: [" << line.substr(0, 200) << "]";
        }
        start = end + 1;
    }
    return entries;
}

unsigned long TestThreadId() {
#ifdef _WIN32
    return GetCurrentThreadId();
#else
    return static_cast<unsigned long>(gettid());
#endif
}
