// The commands read, watch and doctor, the exit statuses every command
// (serve too) ends with, and how a command says what went wrong.
#ifndef IDCARD_COMMANDS_H
#define IDCARD_COMMANDS_H

#include <optional>
#include <string>

namespace os {
struct WriteFailure;
}  // namespace os

namespace idcard {

// Exit statuses.
enum Status {
    kOk = 0,
    kNoCard = 1,          // no card could be read
    kNotInitialised = 2,  // SDK missing or incomplete, port not opened
    kFileError = 3,       // a card was read, but --photo or --fp could not be written
    kOutputError = 4,     // standard output could not be written (a closed pipe is no error)
    kListenFailed = 5,    // serve: its port could not be listened on
    kUsage = 64,          // the command line is wrong
};

struct ReadOptions {
    bool json = false;
    std::string photo;        // UTF-8 path; empty: not asked for
    std::string fingerprint;  // UTF-8 path; empty: not asked for
};
int RunRead(const ReadOptions& options);

struct WatchOptions {
    bool json = false;
    int count = 0;                  // 0: no limit
    std::optional<double> timeout;  // seconds
};
int RunWatch(const WatchOptions& options);

struct DoctorOptions {
    bool json = false;
};
// Checks, step by step, what stands between this machine and a read; 0
// only when a read could work, else kNotInitialised.
int RunDoctor(const DoctorOptions& options);

// "idcard: " + sentence + newline on standard error.
void Complain(const std::string& sentence);

// The status for output that could not be written, after saying why; a
// pipe whose reader has gone (`idcard watch | head -1`) ends quietly.
int OutputFailed(const os::WriteFailure& failure);

}  // namespace idcard

#endif
