#include "log_line.h"

#include <charconv>
#include <cstdio>

#include "os/wall_clock.h"

namespace el {

EntryText::EntryText(const char* format, va_list args) {
    if (!format) {
        return;
    }
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(m_small, sizeof m_small, format, args);
    if (length < 0) {
        m_data = format;
        m_size = std::char_traits<char>::length(format);
    } else if (static_cast<std::size_t>(length) < sizeof m_small) {
        m_size = static_cast<std::size_t>(length);
    } else {
        m_large.resize(static_cast<std::size_t>(length) + 1);  // room for vsnprintf's NUL
        std::vsnprintf(&m_large[0], m_large.size(), format, again);
        m_large.pop_back();
        m_data = m_large.data();
        m_size = m_large.size();
    }
    va_end(again);
}

namespace {

void PutDigits(char* at, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

long long LinePrefix::Append(std::string& line, int level, unsigned long threadId) {
    const os::WallTime now = os::WallTimeNow();
    if (now.second != m_second) {
        const os::LocalTime t = os::LocalTimeOf(now.second);
        char* p = m_stamp;
        PutDigits(p, t.year, 4);
        p[4] = '-';
        PutDigits(p + 5, t.month, 2);
        p[7] = '-';
        PutDigits(p + 8, t.day, 2);
        p[10] = ' ';
        PutDigits(p + 11, t.hour, 2);
        p[13] = ':';
        PutDigits(p + 14, t.minute, 2);
        p[16] = ':';
        PutDigits(p + 17, t.second, 2);
        p[19] = '\0';
        m_second = now.second;
    }
    char buffer[64];  // at most 43 bytes: ".mmm LEVEL-2147483648 18446744073709551615 "
    char* p = buffer;
    *p++ = '.';
    PutDigits(p, now.millisecond, 3);
    p += 3;
    *p++ = ' ';
    static const char* const words[] = {"FATAL", "ERROR", "WARN", "INFO"};
    if (level >= 1 && level <= 4) {
        for (const char* w = words[level - 1]; *w; ++w) {
            *p++ = *w;
        }
    } else {
        for (const char* w = "LEVEL"; *w; ++w) {
            *p++ = *w;
        }
        p = std::to_chars(p, p + 12, level).ptr;  // an int has at most 11 characters
    }
    *p++ = ' ';
    p = std::to_chars(p, p + 21, threadId).ptr;  // and an unsigned long at most 20
    *p++ = ' ';
    line.append(m_stamp, 19);
    line.append(buffer, static_cast<std::size_t>(p - buffer));
    return now.second;
}

}  // namespace el
