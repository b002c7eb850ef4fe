// POSIX side of the machine checks.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "idcard/system/system_checks.h"

namespace idcard {

std::optional<std::string> AppendProblem(const std::string& path) {
    // Must come before open, which creates a missing file: otherwise a log that was already there
    // could not be told from the trial file, which is removed below.
    bool existed = access(path.c_str(), F_OK) == 0;
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::string(std::strerror(errno));
    close(fd);
    if (!existed) unlink(path.c_str());
    return std::nullopt;
}

std::optional<unsigned> AnsiCodePage() { return std::nullopt; }

}  // namespace idcard
