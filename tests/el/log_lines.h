// Reading back what elWriteInfo wrote.
#ifndef EL_TEST_LOG_LINES_H
#define EL_TEST_LOG_LINES_H

#include <string>
#include <vector>

// One parsed entry: "date time.ms LEVEL tid text".
struct LogEntry {
    std::string date;   // 2026-12-23
    std::string time;   // 14:20:01.123
    std::string level;  // INFO
    unsigned long threadId = 0;
    std::string text;
};

// Splits the content at '\n' (each entry must end in one) and parses each
// line; a line that does not have the layout fails the calling test.
std::vector<LogEntry> ParseLog(const std::string& content);

// The calling thread's id as el writes it.
unsigned long TestThreadId();

#endif
