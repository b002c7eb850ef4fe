#include "log_fold.h"

#include <cstdio>
#include <cstring>

namespace el {

namespace {

// A text longer than this is written every time: el keeps no megabytes to
// compare with.
constexpr std::size_t kLongestFolded = 1u << 20;

bool SameDay(const os::LocalTime& a, const os::LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// "14:20:01.123", or "2026-12-23 14:20:01.123" when withDate.
void AppendTime(std::string& out, const os::WallTime& at, const os::LocalTime& t, bool withDate) {
    char buffer[40];
    int n = 0;
    if (withDate) {
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d ", t.year, t.month, t.day);
    }
    n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), "%02d:%02d:%02d.%03d", t.hour, t.minute,
                       t.second, at.millisecond);
    out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

bool LineFold::Repeat(int level, const char* text, std::size_t size, unsigned long threadId) {
    if (m_interval <= 0 || !m_known || level != m_level || size != m_text.size() ||
        (size > 0 && std::memcmp(text, m_text.data(), size) != 0)) {
        return false;
    }
    const os::WallTime now = os::WallTimeNow();
    if (m_count == 0) {
        m_first = now;
    }
    m_last = now;
    ++m_count;
    m_threadId = threadId;
    return true;
}

void LineFold::Written(int level, const char* text, std::size_t size) {
    if (m_interval <= 0 || size > kLongestFolded) {
        Forget();
        return;
    }
    m_level = level;
    m_text.assign(text, size);
    m_known = true;
    m_count = 0;
}

void LineFold::Forget() {
    m_known = false;
    m_count = 0;
    if (m_text.capacity() > 4096) {
        std::string().swap(m_text);
    }
}

void LineFold::Summary(std::string& text) {
    const os::LocalTime first = os::LocalTimeOf(m_first.second);
    const os::LocalTime last = os::LocalTimeOf(m_last.second);
    // The date only when the repeats did not all fall on the day the summary
    // is written.
    const bool withDate = !SameDay(first, last) || !SameDay(last, os::LocalTimeOf(os::WallTimeNow().second));
    text += "(el) repeated ";
    text += std::to_string(m_count);
    text += m_count == 1 ? " time between " : " times between ";
    AppendTime(text, m_first, first, withDate);
    text += " and ";
    AppendTime(text, m_last, last, withDate);
    text += ": ";
    text += m_text;
    m_count = 0;
}

}  // namespace el
