// What the shared side of the log files (append_file.cpp) asks of each
// system's side.
#ifndef OS_APPEND_FILE_SYSTEM_H
#define OS_APPEND_FILE_SYSTEM_H

#include <cstddef>
#include <optional>
#include <string>

#include "os/append_file.h"

namespace os::detail {

enum class Use { Append, Lock };

// Opens (creating if needed) for appending or, for a lock file, reading and
// writing; without waiting, and only a regular file. why says why not.
std::optional<OwnedFile> OpenRegular(const std::string& path, Use use, std::string& why);
// Writes all the bytes where the system allows; how many went.
std::size_t WriteAll(OwnedFile::Native file, const char* data, std::size_t size) noexcept;
// Takes the exclusive lock of a lock file if it is free.
bool TryLock(OwnedFile::Native file) noexcept;
// The pause between two tries for a held lock.
void PauseBeforeRetry() noexcept;

}  // namespace os::detail

#endif
