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
    LogSink() { Settings(); }
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;
    // At el's unload or the process's exit: repeats still counted are
    // written out.
    ~LogSink();

    // Writes one entry; the text has no newline of its own.
    void Write(int level, const char* text, std::size_t size);

    // Chooses the place now if no line has yet (for an entry below the
    // level, so the notes about the settings come at the first call).
    void Prepare();

    // The file that lines go to, or "-" for standard error. Repeats still
    // counted are written out first: whoever asks is about to read the log.
    std::string Path();

private:
    enum class Target { None, File, StandardError, StandardErrorChosen };

    void Start();
    bool Use(const std::string& path, std::string& why);
    void FallBack(const std::string& failed, const std::string& why);
    void Note(const std::string& text);
    void WriteSummary();
    void Emit(const std::string& line, long long second, bool summary = false);
    void Reopen();
    void Rotate(std::size_t lineSize, long long second, bool locked);
    bool TakeLock();

    std::mutex m_mutex;
    std::atomic<bool> m_started{false};
    Target m_target = Target::None;
    std::string m_path;  // the file in use
    std::optional<os::AppendFile> m_file;
    std::optional<os::FileLock> m_lock;  // opened at the first rotation
    bool m_torn = false;                 // the last line did not reach the file whole
    long long m_checkedAt = -1;          // second of the last look at the file's name
    long long m_rotateAfter = -1;        // a rotation that failed is tried again a second later
    LinePrefix m_prefix;
    LineFold m_fold;
    std::string m_line;  // the line being written, its memory kept
};

// The process-wide sink.
LogSink& Sink();

}  // namespace el

#endif
