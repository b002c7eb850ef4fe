// The operating-system layer: everything the reader engine needs from the
// system, with one Win32 and one POSIX side (os_win32.cpp, os_posix.cpp), so
// the engine reads the same on both.
#ifndef RECOGN_OS_OS_H
#define RECOGN_OS_OS_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace os {

// Size of path buffers: MAX_PATH on Windows, the system's own limit
// elsewhere (a Linux install path may well pass 260 bytes).
#ifdef _WIN32
constexpr std::size_t kMaxPath = 260;
#else
constexpr std::size_t kMaxPath = 4096;  // PATH_MAX
#endif

// The file name of the vendor SDK and the directory separator.
extern const char* const kSdkFileName;
extern const char kSeparator;

using ModuleHandle = void*;

// Loads a library from a full path; on Windows its own dependent libraries
// are looked for in its directory. Null on failure.
ModuleHandle LoadLibraryAt(const char* path);
void* FindSymbol(ModuleHandle lib, const char* name);
void UnloadLibrary(ModuleHandle lib);

// A re-entrant lock: a thread that holds it may take it again.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void lock();
    void unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A joinable thread. Empty (false) until started and after Join. While it
// runs it holds a reference to this library, so a host that unloads the
// library without stopping it first cannot pull the code from under it;
// the reference is dropped as the thread ends, outside this library's code
// (FreeLibraryAndExitThread on Windows, a thread-key destructor on POSIX).
class Thread {
public:
    using Body = unsigned (*)(void* arg);
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Starts body(arg) at once; false when the system refuses.
    bool Start(Body body, void* arg);
    // Waits for the thread without a time limit and releases its handle.
    void Join();
    explicit operator bool() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A pause that a stop can cut short.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    void Set();
    void Clear();
    // Waits ms milliseconds or until Set; true when set.
    bool WaitFor(unsigned ms);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A moment on the clock the file system stamps files with: 100 ns ticks
// since 1601 on Windows (FILETIME), nanoseconds since 1970 elsewhere.
using FileTime = long long;
extern const FileTime kFileTicksPerSecond;

// Now, on that clock: GetSystemTimeAsFileTime on Windows, the coarse
// real-time clock on Linux (the one file times are taken from).
FileTime FileClockNow();

// True when something (file or folder) exists at path; its last write time
// then goes to *lastWrite when that is not null.
bool PathExists(const char* path, FileTime* lastWrite = nullptr);

// Opens a regular file for binary reading; null for anything else.
std::FILE* OpenFileForRead(const char* path);

// Size in bytes of an open file, in 64 bits whatever the size of long;
// -1 when it cannot be told.
long long FileSize(std::FILE* file);

// A text from the SDK as stored in the record: on Windows round-tripped
// through UTF-16 with the thread's ANSI code page, elsewhere unchanged.
// text is NUL-terminated, in a buffer of kAnsiRoundTripGrowth times its
// length plus one bytes, and is rewritten in place.
// How much longer the round trip can make a text: a byte gives at most one
// UTF-16 unit, which gives at most three bytes back (in UTF-8).
#ifdef _WIN32
void AnsiRoundTrip(char* text, std::size_t capacity);
constexpr std::size_t kAnsiRoundTripGrowth = 3;
#else
inline void AnsiRoundTrip(char*, std::size_t) {}
constexpr std::size_t kAnsiRoundTripGrowth = 1;
#endif

}  // namespace os

#endif
