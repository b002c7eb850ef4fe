// Points the el log at a file of its own and reads back its entries.
#ifndef TESTS_SUPPORT_LOG_CAPTURE_H
#define TESTS_SUPPORT_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace support {

class LogCapture {
public:
    // Sets EL_LOG to a new, empty file (UTF-8 path).
    explicit LogCapture(const std::string& path);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every entry so far as "LEVEL text", e.g.
    // "INFO (IdCardReader::Init) InitCommExt success".
    std::vector<std::string> Entries() const;
    // The entries whose text contains needle.
    std::vector<std::string> Matching(const std::string& needle) const;
    // Forgets the entries so far.
    void Clear();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::size_t m_skip = 0;  // entries cleared
};

}  // namespace support

#endif
