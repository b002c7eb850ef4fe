#include "log_sink.h"

namespace el {

void LogSink::write(const std::string& destination, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ != destination) {
        file_ = LogFile::standardError();  // closes the previous file first
        if (destination != "-") {
            if (auto opened = LogFile::openForAppend(destination)) {
                file_ = std::move(*opened);
            }
        }
        current_ = destination;
    }
    file_.write(line.data(), line.size());
}

LogSink& logSink() {
    static LogSink sink;
    return sink;
}

}  // namespace el
