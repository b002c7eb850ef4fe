// Folding of repeated entries. An entry with the same level and text as the
// last one this process wrote to the log is counted instead of written; the
// count, with the times of the first and last repeat, is written later as
// one line:
//   ... INFO 12345 (el) repeated 7199 times between 14:20:02.123 and 15:20:01.623: <the text>
// An idle reader polled twice a second thus writes a line an hour, not
// seven thousand. Not thread-safe: the log sink holds its lock around it.
#ifndef EL_LOG_FOLD_H
#define EL_LOG_FOLD_H

#include <cstddef>
#include <string>

#include "os/wall_clock.h"

namespace el {

class LineFold {
public:
    // interval: the seconds after which repeats still going on are summed up
    // even though no other line came; 0 turns folding off.
    explicit LineFold(long long interval = 0) : interval_(interval) {}

    // True when the entry repeats the last one written: it has been counted
    // and must not be written. Takes the time only for a repeat.
    bool repeat(int level, const char* text, std::size_t size, unsigned long threadId);

    // After an entry was written in full: the one that later entries are
    // compared with.
    void written(int level, const char* text, std::size_t size);

    // Forgets the last entry: the next one is written whatever it is.
    void forget();

    // Repeats are counted that no line has told yet.
    bool pending() const { return count_ > 0; }
    // They have gone on for the interval.
    bool due() const {
        return pending() &&
               (last_.second - first_.second) * 1000 + (last_.millisecond - first_.millisecond) >= interval_ * 1000;
    }

    // The summary of the pending repeats, after its prefix, without newline;
    // the count starts again from nothing.
    void summary(std::string& text);
    int level() const { return level_; }
    unsigned long threadId() const { return threadId_; }  // of the last repeat

private:
    long long interval_;
    bool known_ = false;  // text_ and level_ hold the last entry written
    int level_ = 0;
    std::string text_;
    long long count_ = 0;
    os::WallTime first_{0, 0};
    os::WallTime last_{0, 0};
    unsigned long threadId_ = 0;
};

}  // namespace el

#endif
