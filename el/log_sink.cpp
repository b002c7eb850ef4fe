#include "log_sink.h"

namespace el {

void LogSink::select(const std::string& destination) {
    if (current_ != destination) {
        file_ = LogFile::standardError();  // closes the previous file first
        toFile_ = false;
        if (destination != "-") {
            if (auto opened = LogFile::openForAppend(destination)) {
                file_ = std::move(*opened);
                toFile_ = true;
            }
        }
        current_ = destination;
    }
}

void LogSink::write(const std::string& destination, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    select(destination);
    file_.write(line.data(), line.size());
}

std::string LogSink::path(const std::string& destination) {
    std::lock_guard<std::mutex> lock(mutex_);
    select(destination);
    return toFile_ ? destination : "-";
}

LogSink& logSink() {
    static LogSink sink;
    return sink;
}

}  // namespace el
