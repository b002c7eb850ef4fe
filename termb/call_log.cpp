#include "call_log.h"

namespace termb {

void CallLog::Add(Entry e, std::optional<int> arg, bool unplugged) {
    std::string line(EntryName(e));
    if (arg) line += "(" + std::to_string(*arg) + ")";
    if (unplugged) line += " [unplugged]";
    if (m_lines.size() == kCallLogLines) m_lines.pop_front();
    m_lines.push_back(std::move(line));
}

std::string CallLog::Text() const {
    std::string out;
    for (const std::string& line : m_lines) {
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace termb
