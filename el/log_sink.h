// The open log destination, shared by all threads. It follows the name it is
// given on each write, so a host (or a test) can move the log while running.
#ifndef EL_LOG_SINK_H
#define EL_LOG_SINK_H

#include <mutex>
#include <optional>
#include <string>

#include "log_file.h"

namespace el {

class LogSink {
public:
    // Writes one whole line to the named destination ("-" is standard
    // error). When the name differs from the previous write's, the old file
    // is closed and the new one opened for appending; a file that cannot be
    // opened sends lines to standard error until the name changes again.
    void write(const std::string& destination, const std::string& line);

    // Where the next line to the named destination goes: the file's name,
    // or "-" for standard error (opening it as a write would).
    std::string path(const std::string& destination);

private:
    void select(const std::string& destination);  // with mutex_ held
    bool toFile_ = false;
    std::mutex mutex_;
    std::optional<std::string> current_;
    LogFile file_ = LogFile::standardError();
};

// The process-wide sink.
LogSink& logSink();

}  // namespace el

#endif
