// el's settings, read from the environment once, at the first log line (or
// the first question about the log), and never again: a host may change its
// environment on another thread at any later time.
#ifndef EL_LOG_SETTINGS_H
#define EL_LOG_SETTINGS_H

#include <cstdint>
#include <string>
#include <vector>

namespace el {

struct LogSettings {
    // EL_LOG: "-" for standard error, else the file; by default el.log in
    // the el library's folder.
    std::string destination;
    bool destinationChosen = false;  // EL_LOG was set
    // The per-user folder whose el.log is used when the destination cannot
    // be written; empty when the system gives none.
    std::string userFolder;
    int level = 4;                              // EL_LOG_LEVEL, 1 to 4
    std::uint64_t maxBytes = 8u * 1024 * 1024;  // EL_LOG_MAX_BYTES
    int keep = 3;                               // EL_LOG_KEEP, 0 to 99
    // EL_LOG_FOLD: the seconds after which repeats of a line still going on
    // are summed up (log_fold.h); 0 writes every line.
    long long foldSeconds = 3600;
    // One text for each setting that was not understood (its default is used).
    std::vector<std::string> problems;
};

// Read on the first call; the same settings from then on.
const LogSettings& Settings();

}  // namespace el

#endif
