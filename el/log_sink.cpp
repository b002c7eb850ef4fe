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
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        for (int i = 0; i < 100 && !lock.try_lock(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (lock.owns_lock() && fold_.pending()) {
            writeSummary();
        }
    } catch (...) {
        // Out of memory at exit: the count is lost, the exit is not held up.
    }
}

void LogSink::prepare() {
    if (!started_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_ == Target::None) {
            start();
        }
    }
}

void LogSink::write(int level, const char* text, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_ == Target::None) {
        start();
    }
    const unsigned long threadId = os::CurrentThreadId();
    if (fold_.repeat(level, text, size, threadId)) {
        if (fold_.due()) {
            writeSummary();  // repeats that go on for hours are told every interval
        }
        return;
    }
    if (fold_.pending()) {
        writeSummary();
    }
    line_.clear();
    if (torn_) {
        line_ += '\n';  // the last line was cut short (a full disk): this one starts anew
    }
    const long long second = prefix_.append(line_, level, threadId);
    line_.append(text, size);
    line_ += '\n';
    emit(line_, second);
    fold_.written(level, text, size);
    if (line_.capacity() > (1u << 20)) {
        std::string().swap(line_);  // keep no megabytes for one long text
    }
}

// The line that counts the repeats, at their level and with the thread of
// the last one.
void LogSink::writeSummary() {
    line_.clear();
    if (torn_) {
        line_ += '\n';
    }
    const long long second = prefix_.append(line_, fold_.level(), fold_.threadId());
    fold_.summary(line_);
    line_ += '\n';
    emit(line_, second, true);
}

std::string LogSink::path() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_ == Target::None) {
        start();
    }
    if (fold_.pending()) {
        writeSummary();
    }
    return target_ == Target::File ? path_ : "-";
}

void LogSink::start() {
    const LogSettings& settings = logSettings();
    fold_ = LineFold(settings.foldSeconds);
    if (settings.destination == "-") {
        target_ = Target::StandardErrorChosen;
    } else {
        // A log named through a symbolic link: the file it names is written
        // and rotated, so that the link keeps naming the live log.
        const std::string file = os::LinkTarget(settings.destination);
        std::string why;
        if (!use(file, why)) {
            fallBack(file, why);
        }
    }
    for (const std::string& problem : settings.problems) {
        note(problem);
    }
    started_.store(true, std::memory_order_release);
}

bool LogSink::use(const std::string& path, std::string& why) {
    auto file = os::AppendFile::Open(path, why);
    if (!file) {
        return false;
    }
    if (path != path_) {
        lock_.reset();  // the lock belongs to the old file's name
    }
    file_ = std::move(file);
    path_ = path;
    target_ = Target::File;
    checkedAt_ = -1;
    return true;
}

void LogSink::fallBack(const std::string& failed, const std::string& why) {
    file_.reset();
    const std::string& folder = logSettings().userFolder;
    const std::string place = folder.empty() ? std::string() : folder + os::kSeparator + "el.log";
    std::string placeWhy;
    if (!place.empty() && place != failed) {
        if (!os::MakeDirectories(folder)) {
            placeWhy = "its folder cannot be made";
        } else if (use(place, placeWhy)) {
            note("the log cannot be written to " + failed + " (" + why + "); it is written here instead");
            return;
        }
    }
    target_ = Target::StandardError;
    std::string text = "the log cannot be written to " + failed + " (" + why + ")";
    if (!placeWhy.empty()) {
        text += " nor to " + place + " (" + placeWhy + ")";
    }
    note(text + "; it goes to standard error");
}

// el's own entries about its log, whatever the level setting.
void LogSink::note(const std::string& text) {
    std::string line;
    const long long second = prefix_.append(line, 3, os::CurrentThreadId());
    line += "(el) ";
    line += text;
    line += '\n';
    emit(line, second);
}

void LogSink::emit(const std::string& line, long long second, bool summary) {
    bool locked = false;
    bool done = false;
    std::size_t written = 0;
    if (target_ == Target::File) {
        if (kLockEachWrite) {
            locked = takeLock();
        }
        // A summary ends the lines it counts: it goes into the file that
        // holds them, though that file has since been renamed or filled,
        // unless it is deleted; a new file is begun after it, never for it.
        if (summary && !file_->GetStatus().gone) {
            written = file_->Write(line.data(), line.size());
            done = true;
        }
        // A file renamed from outside is noticed within a second, a deleted
        // one at once where the system tells.
        if (second != checkedAt_) {
            if (kReopenEachSecond || !file_->IsAt(path_)) {
                reopen();
            }
            checkedAt_ = second;  // after: opening a file starts its count anew
        }
        os::AppendFile::Status state = target_ == Target::File ? file_->GetStatus() : os::AppendFile::Status{};
        if (target_ == Target::File && state.gone) {
            reopen();
            state = target_ == Target::File ? file_->GetStatus() : os::AppendFile::Status{};
        }
        if (!done && target_ == Target::File && second >= rotateAfter_ && state.size > 0 &&
            state.size + line.size() > logSettings().maxBytes) {
            rotate(line.size(), second, locked);
        }
    }
    if (!done) {
        switch (target_) {
            case Target::File: written = file_->Write(line.data(), line.size()); break;
            case Target::StandardErrorChosen: written = os::WriteStandardError(line.data(), line.size(), true); break;
            default: written = os::WriteStandardError(line.data(), line.size(), false); break;
        }
    }
    if (locked && lock_) {
        lock_->Release();
    }
    if (written == line.size()) {
        torn_ = false;
    } else if (written > 0) {
        torn_ = true;
    }
}

bool LogSink::takeLock() {
    if (!lock_) {
        lock_ = os::FileLock::Open(path_ + ".lock");
    }
    return lock_ && lock_->Acquire();
}

void LogSink::reopen() {
    file_.reset();  // first: on Windows a file being deleted keeps its name while open
    std::string why;
    const std::string path = path_;
    if (!use(path, why)) {
        fallBack(path, why);
    }
}

// Renames el.log to el.log.1 (the older ones shifted up to the number kept,
// the oldest replaced) and begins a new el.log, under the lock that all
// processes writing this log take for it.
void LogSink::rotate(std::size_t lineSize, long long second, bool locked) {
    if (!locked && !takeLock()) {
        rotateAfter_ = second + 1;
        return;
    }
    const std::uint64_t maxBytes = logSettings().maxBytes;
    if (!file_->IsAt(path_)) {
        // Another process has rotated it already.
        reopen();
        const os::AppendFile::Status state = target_ == Target::File ? file_->GetStatus() : os::AppendFile::Status{};
        if (target_ != Target::File || state.size == 0 || state.size + lineSize <= maxBytes) {
            if (!locked && lock_) {
                lock_->Release();
            }
            return;
        }
    }
    const int keep = logSettings().keep;
    bool moved = true;
    if (keep == 0) {
        moved = os::RemoveFile(path_);
    } else {
        for (int i = keep - 1; i >= 1 && moved; --i) {
            moved = os::RenameFile(path_ + "." + std::to_string(i), path_ + "." + std::to_string(i + 1));
        }
        moved = moved && os::RenameFile(path_, path_ + ".1");
    }
    if (moved) {
        reopen();
    } else {
        rotateAfter_ = second + 1;  // say, a file held open elsewhere on Windows
    }
    if (!locked && lock_) {
        lock_->Release();
    }
}

LogSink& logSink() {
    static LogSink sink;
    return sink;
}

}  // namespace el
