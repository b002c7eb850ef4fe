// One log entry as written:
//   2026-12-23 14:20:01.123 INFO 12345 (IdCardReader::Init) InitCommExt success\n
#ifndef EL_LOG_LINE_H
#define EL_LOG_LINE_H

#include <cstdarg>
#include <string>

namespace el {

// The text of an entry, formatted printf-style with no length limit and
// kept byte for byte; a format that cannot be expanded is kept as it stands.
// Short texts are formatted into the caller's buffer, longer ones into
// heap; the result points at one or the other. Throws std::bad_alloc when
// a huge text does not fit in memory.
class EntryText {
public:
    EntryText(const char* format, va_list args);
    EntryText(const EntryText&) = delete;
    EntryText& operator=(const EntryText&) = delete;

    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    char m_small[512];
    std::string m_large;
    const char* m_data = m_small;
    std::size_t m_size = 0;
};

// The part of the line before the text: local date and time to the
// millisecond, the level word and the thread id, each followed by a blank.
// The date and time are formatted once a second and kept; not thread-safe
// (the log sink calls it with its lock held).
class LinePrefix {
public:
    // Appends the prefix for now; returns the wall-clock second it used.
    long long Append(std::string& line, int level, unsigned long threadId);

private:
    long long m_second = -1;
    char m_stamp[20] = {};  // "YYYY-MM-DD HH:MM:SS"
};

}  // namespace el

#endif
