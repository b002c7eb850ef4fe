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
    explicit LineFold(long long interval = 0) : m_interval(interval) {}

    // True when the entry repeats the last one written: it has been counted
    // and must not be written. Takes the time only for a repeat.
    bool Repeat(int level, const char* text, std::size_t size, unsigned long threadId);

    // After an entry was written in full: the one that later entries are
    // compared with.
    void Written(int level, const char* text, std::size_t size);

    // Forgets the last entry: the next one is written whatever it is.
    void Forget();

    // Repeats are counted that no line has told yet.
    bool Pending() const { return m_count > 0; }
    // They have gone on for the interval.
    bool Due() const {
        return Pending() && (m_last.second - m_first.second) * 1000 + (m_last.millisecond - m_first.millisecond) >=
                                m_interval * 1000;
    }

    // The summary of the pending repeats, after its prefix, without newline;
    // the count starts again from nothing.
    void Summary(std::string& text);
    int Level() const { return m_level; }
    unsigned long ThreadId() const { return m_threadId; }  // of the last repeat

private:
    long long m_interval;
    bool m_known = false;  // m_text and m_level hold the last entry written
    int m_level = 0;
    std::string m_text;
    long long m_count = 0;
    os::WallTime m_first{0, 0};
    os::WallTime m_last{0, 0};
    unsigned long m_threadId = 0;
};

}  // namespace el

#endif
