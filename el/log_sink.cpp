#include "log_sink.h"

#include "os/file.h"
#include "os/thread_id.h"

#include <chrono>
#include <thread>

namespace el {

namespace {
// Where appends from two processes can tear, every write takes the rotation
// lock too; where a deleted file keeps its name while open, the log is
// closed and opened again by name once a second rather than compared with it.
constexpr bool kLockEachWrite = os::kAppendsNeedLock;
constexpr bool kReopenEachSecond = os::kDeletedFileKeepsName;
}  // namespace

LogSink::~LogSink() {
    try {
        // A thread may still be writing a line; one that the system ended
        // at the process's exit while it held the lock never lets go.
        std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
        for (int i = 0; i < 100 && !lock.try_lock(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (lock.owns_lock() && m_fold.Pending()) {
            WriteSummary();
        }
    } catch (...) {
        // Out of memory at exit: the count is lost, the exit is not held up.
    }
}

void LogSink::Prepare() {
    if (!m_started.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_target == Target::None) {
            Start();
        }
    }
}

void LogSink::Write(int level, const char* text, std::size_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_target == Target::None) {
        Start();
    }
    const unsigned long threadId = os::CurrentThreadId();
    if (m_fold.Repeat(level, text, size, threadId)) {
        if (m_fold.Due()) {
            WriteSummary();  // repeats that go on for hours are told every interval
        }
        return;
    }
    if (m_fold.Pending()) {
        WriteSummary();
    }
    m_line.clear();
    if (m_torn) {
        m_line += '\n';  // the last line was cut short (a full disk): this one starts anew
    }
    const long long second = m_prefix.Append(m_line, level, threadId);
    m_line.append(text, size);
    m_line += '\n';
    Emit(m_line, second);
    m_fold.Written(level, text, size);
    if (m_line.capacity() > (1u << 20)) {
        std::string().swap(m_line);  // keep no megabytes for one long text
    }
}

// The line that counts the repeats, at their level and with the thread of
// the last one.
void LogSink::WriteSummary() {
    m_line.clear();
    if (m_torn) {
        m_line += '\n';
    }
    const long long second = m_prefix.Append(m_line, m_fold.Level(), m_fold.ThreadId());
    m_fold.Summary(m_line);
    m_line += '\n';
    Emit(m_line, second, true);
}

std::string LogSink::Path() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_target == Target::None) {
        Start();
    }
    if (m_fold.Pending()) {
        WriteSummary();
    }
    return m_target == Target::File ? m_path : "-";
}

void LogSink::Start() {
    const LogSettings& settings = Settings();
    m_fold = LineFold(settings.foldSeconds);
    if (settings.destination == "-") {
        m_target = Target::StandardErrorChosen;
    } else {
        // A log named through a symbolic link: the file it names is written
        // and rotated, so that the link keeps naming the live log.
        const std::string file = os::LinkTarget(settings.destination);
        std::string why;
        if (!Use(file, why)) {
            FallBack(file, why);
        }
    }
    for (const std::string& problem : settings.problems) {
        Note(problem);
    }
    m_started.store(true, std::memory_order_release);
}

bool LogSink::Use(const std::string& path, std::string& why) {
    auto file = os::AppendFile::Open(path, why);
    if (!file) {
        return false;
    }
    if (path != m_path) {
        m_lock.reset();  // the lock belongs to the old file's name
    }
    m_file = std::move(file);
    m_path = path;
    m_target = Target::File;
    m_checkedAt = -1;
    return true;
}

void LogSink::FallBack(const std::string& failed, const std::string& why) {
    m_file.reset();
    const std::string& folder = Settings().userFolder;
    const std::string place = folder.empty() ? std::string() : folder + os::kSeparator + "el.log";
    std::string placeWhy;
    if (!place.empty() && place != failed) {
        if (!os::MakeDirectories(folder)) {
            placeWhy = "its folder cannot be made";
        } else if (Use(place, placeWhy)) {
            Note("the log cannot be written to " + failed + " (" + why + "); it is written here instead");
            return;
        }
    }
    m_target = Target::StandardError;
    std::string text = "the log cannot be written to " + failed + " (" + why + ")";
    if (!placeWhy.empty()) {
        text += " nor to " + place + " (" + placeWhy + ")";
    }
    Note(text + "; it goes to standard error");
}

// el's own entries about its log, whatever the level setting.
void LogSink::Note(const std::string& text) {
    std::string line;
    const long long second = m_prefix.Append(line, 3, os::CurrentThreadId());
    line += "(el) ";
    line += text;
    line += '\n';
    Emit(line, second);
}

void LogSink::Emit(const std::string& line, long long second, bool summary) {
    bool locked = false;
    bool done = false;
    std::size_t written = 0;
    if (m_target == Target::File) {
        if (kLockEachWrite) {
            locked = TakeLock();
        }
        // A summary ends the lines it counts: it goes into the file that
        // holds them, though that file has since been renamed or filled,
        // unless it is deleted; a new file is begun after it, never for it.
        if (summary && !m_file->GetStatus().gone) {
            written = m_file->Write(line.data(), line.size());
            done = true;
        }
        // A file renamed from outside is noticed within a second, a deleted
        // one at once where the system tells.
        if (second != m_checkedAt) {
            if (kReopenEachSecond || !m_file->IsAt(m_path)) {
                Reopen();
            }
            m_checkedAt = second;  // after: opening a file starts its count anew
        }
        os::AppendFile::Status state = m_target == Target::File ? m_file->GetStatus() : os::AppendFile::Status{};
        if (m_target == Target::File && state.gone) {
            Reopen();
            state = m_target == Target::File ? m_file->GetStatus() : os::AppendFile::Status{};
        }
        if (!done && m_target == Target::File && second >= m_rotateAfter && state.size > 0 &&
            state.size + line.size() > Settings().maxBytes) {
            Rotate(line.size(), second, locked);
        }
    }
    if (!done) {
        switch (m_target) {
            case Target::File: written = m_file->Write(line.data(), line.size()); break;
            case Target::StandardErrorChosen: written = os::WriteStandardError(line.data(), line.size(), true); break;
            default: written = os::WriteStandardError(line.data(), line.size(), false); break;
        }
    }
    if (locked && m_lock) {
        m_lock->Release();
    }
    if (written == line.size()) {
        m_torn = false;
    } else if (written > 0) {
        m_torn = true;
    }
}

bool LogSink::TakeLock() {
    if (!m_lock) {
        m_lock = os::FileLock::Open(m_path + ".lock");
    }
    return m_lock && m_lock->Acquire();
}

void LogSink::Reopen() {
    m_file.reset();  // first: on Windows a file being deleted keeps its name while open
    std::string why;
    const std::string path = m_path;
    if (!Use(path, why)) {
        FallBack(path, why);
    }
}

// Renames el.log to el.log.1 (the older ones shifted up to the number kept,
// the oldest replaced) and begins a new el.log, under the lock that all
// processes writing this log take for it.
void LogSink::Rotate(std::size_t lineSize, long long second, bool locked) {
    if (!locked && !TakeLock()) {
        m_rotateAfter = second + 1;
        return;
    }
    const std::uint64_t maxBytes = Settings().maxBytes;
    if (!m_file->IsAt(m_path)) {
        // Another process has rotated it already.
        Reopen();
        const os::AppendFile::Status state = m_target == Target::File ? m_file->GetStatus() : os::AppendFile::Status{};
        if (m_target != Target::File || state.size == 0 || state.size + lineSize <= maxBytes) {
            if (!locked && m_lock) {
                m_lock->Release();
            }
            return;
        }
    }
    const int keep = Settings().keep;
    bool moved = true;
    if (keep == 0) {
        moved = os::RemoveFile(m_path);
    } else {
        for (int i = keep - 1; i >= 1 && moved; --i) {
            moved = os::RenameFile(m_path + "." + std::to_string(i), m_path + "." + std::to_string(i + 1));
        }
        moved = moved && os::RenameFile(m_path, m_path + ".1");
    }
    if (moved) {
        Reopen();
    } else {
        m_rotateAfter = second + 1;  // say, a file held open elsewhere on Windows
    }
    if (!locked && m_lock) {
        m_lock->Release();
    }
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

}  // namespace el
