// Reads back the el log's entries written while the object lives. el reads
// its settings once, at its first line, so the test process has one log
// file for all of its tests: the first capture points EL_LOG at it (with no
// size limit, so no rotation moves lines under a test's feet), and each
// capture reads what was appended after it began.
#ifndef TESTS_SUPPORT_LOG_CAPTURE_H
#define TESTS_SUPPORT_LOG_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace support {

class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every entry so far as "LEVEL text", e.g.
    // "INFO (IdCardReader::Init) InitCommExt success". In a run with an SDK
    // of the other bitness (OtherBitnessSdkBin) without the two lines with
    // which each InitIdCard says that it turns to the 32-bit helper, so that
    // the tables hold there as written; AllEntries keeps them.
    std::vector<std::string> Entries() const;
    std::vector<std::string> AllEntries() const;
    // The entries whose text contains needle.
    std::vector<std::string> Matching(const std::string& needle) const;
    // Forgets the entries so far.
    void Clear();
    // The process's log file (UTF-8), and where this capture's part begins.
    static const std::string& path();
    std::uint64_t start() const { return m_start; }

private:
    std::uint64_t m_start = 0;  // the file's size when the capture began
    std::size_t m_skip = 0;     // entries cleared
};

}  // namespace support

#endif
