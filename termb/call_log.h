// The calls made to the SDK entry points, for tests to check; keeps only
// the last kCallLogLines calls so that long runs stay small.
#ifndef TERMB_CALL_LOG_H
#define TERMB_CALL_LOG_H

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "entry_names.h"

namespace termb {

inline constexpr std::size_t kCallLogLines = 100000;

class CallLog {
public:
    // unplugged: the call came while the reader was gone.
    void Add(Entry e, std::optional<int> arg, bool unplugged);
    void Clear() { m_lines.clear(); }
    std::string Text() const;  // one line per call, each ending in '\n'

private:
    std::deque<std::string> m_lines;
};

}  // namespace termb

#endif
