#include "log_fold.h"

#include <cstdio>
#include <cstring>

namespace el {

namespace {

// A text longer than this is written every time: el keeps no megabytes to
// compare with.
constexpr std::size_t kLongestFolded = 1u << 20;

bool sameDay(const os::LocalTime& a, const os::LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// "14:20:01.123", or "2026-12-23 14:20:01.123" when withDate.
void appendTime(std::string& out, const os::WallTime& at, const os::LocalTime& t, bool withDate) {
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

bool LineFold::repeat(int level, const char* text, std::size_t size, unsigned long threadId) {
    if (interval_ <= 0 || !known_ || level != level_ || size != text_.size() ||
        (size > 0 && std::memcmp(text, text_.data(), size) != 0)) {
        return false;
    }
    const os::WallTime now = os::WallTimeNow();
    if (count_ == 0) {
        first_ = now;
    }
    last_ = now;
    ++count_;
    threadId_ = threadId;
    return true;
}

void LineFold::written(int level, const char* text, std::size_t size) {
    if (interval_ <= 0 || size > kLongestFolded) {
        forget();
        return;
    }
    level_ = level;
    text_.assign(text, size);
    known_ = true;
    count_ = 0;
}

void LineFold::forget() {
    known_ = false;
    count_ = 0;
    if (text_.capacity() > 4096) {
        std::string().swap(text_);
    }
}

void LineFold::summary(std::string& text) {
    const os::LocalTime first = os::LocalTimeOf(first_.second);
    const os::LocalTime last = os::LocalTimeOf(last_.second);
    // The date only when the repeats did not all fall on the day the summary
    // is written.
    const bool withDate = !sameDay(first, last) || !sameDay(last, os::LocalTimeOf(os::WallTimeNow().second));
    text += "(el) repeated ";
    text += std::to_string(count_);
    text += count_ == 1 ? " time between " : " times between ";
    appendTime(text, first_, first, withDate);
    text += " and ";
    appendTime(text, last_, last, withDate);
    text += ": ";
    text += text_;
    count_ = 0;
}

}  // namespace el
