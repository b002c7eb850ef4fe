#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/append_file.h"

namespace os {

std::optional<std::string> AppendProblem(const std::string& utf8Path) {
    bool existed = access(utf8Path.c_str(), F_OK) == 0;
    int fd = open(utf8Path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::string(std::strerror(errno));
    { OwnedFile opened(fd); }  // closed before the removal
    if (!existed) unlink(utf8Path.c_str());
    return std::nullopt;
}

}  // namespace os
