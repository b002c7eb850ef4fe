#include "log_line.h"

#include <cstdio>

namespace el {

namespace {

void appendPrefix(std::string& line, int level, const LocalTime& t, unsigned long threadId) {
    static const char* const words[] = {"FATAL", "ERROR", "WARN", "INFO"};
    char levelText[24];
    if (level >= 1 && level <= 4) {
        std::snprintf(levelText, sizeof levelText, "%s", words[level - 1]);
    } else {
        std::snprintf(levelText, sizeof levelText, "LEVEL%d", level);
    }
    char prefix[96];
    const int n = std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s %lu ",
                                t.year, t.month, t.day, t.hour, t.minute, t.second,
                                t.millisecond, levelText, threadId);
    if (n > 0) {
        line.append(prefix, static_cast<std::size_t>(n) < sizeof prefix ? n : sizeof prefix - 1);
    }
}

void appendText(std::string& line, const char* format, va_list args) {
    if (!format) {
        return;
    }
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        line += format;
        return;
    }
    const std::size_t start = line.size();
    line.resize(start + static_cast<std::size_t>(length) + 1);  // room for vsnprintf's NUL
    std::vsnprintf(&line[start], static_cast<std::size_t>(length) + 1, format, args);
    line.resize(start + static_cast<std::size_t>(length));
}

}  // namespace

std::string formatLogLine(int level, const LocalTime& time, unsigned long threadId,
                          const char* format, va_list args) {
    std::string line;
    appendPrefix(line, level, time, threadId);
    appendText(line, format, args);
    line += '\n';
    return line;
}

}  // namespace el
