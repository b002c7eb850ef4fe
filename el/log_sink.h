// Where log lines go, shared by all threads. The place is chosen once, at
// the first line, from the settings: the named or default file (the file a
// symbolic link names, when it is one), else the per-user file (with a line
// there saying why), else standard error. The file is then kept below its
// size limit by rotation, and a file renamed or deleted from outside is
// noticed and begun anew. Repeats of the last line are folded (log_fold.h).
#ifndef EL_LOG_SINK_H
#define EL_LOG_SINK_H

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "log_fold.h"
#include "log_line.h"
#include "log_settings.h"
#include "os/append_file.h"

namespace el {

class LogSink {
public:
    // The settings are read here if they have not been: made before the
    // sink, they outlive it, and its destructor may still need them.
    LogSink() { logSettings(); }
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;
    // At el's unload or the process's exit: repeats still counted are
    // written out.
    ~LogSink();

    // Writes one entry; the text has no newline of its own.
    void write(int level, const char* text, std::size_t size);

    // Chooses the place now if no line has yet (for an entry below the
    // level, so the notes about the settings come at the first call).
    void prepare();

    // The file that lines go to, or "-" for standard error. Repeats still
    // counted are written out first: whoever asks is about to read the log.
    std::string path();

private:
    enum class Target { None, File, StandardError, StandardErrorChosen };

    void start();
    bool use(const std::string& path, std::string& why);
    void fallBack(const std::string& failed, const std::string& why);
    void note(const std::string& text);
    void writeSummary();
    void emit(const std::string& line, long long second, bool summary = false);
    void reopen();
    void rotate(std::size_t lineSize, long long second, bool locked);
    bool takeLock();

    std::mutex mutex_;
    std::atomic<bool> started_{false};
    Target target_ = Target::None;
    std::string path_;  // the file in use
    std::optional<os::AppendFile> file_;
    std::optional<os::FileLock> lock_;  // opened at the first rotation
    bool torn_ = false;             // the last line did not reach the file whole
    long long checkedAt_ = -1;      // second of the last look at the file's name
    long long rotateAfter_ = -1;    // a rotation that failed is tried again a second later
    LinePrefix prefix_;
    LineFold fold_;
    std::string line_;  // the line being written, its memory kept
};

// The process-wide sink.
LogSink& logSink();

}  // namespace el

#endif
