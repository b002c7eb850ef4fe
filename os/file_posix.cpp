#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "os/file.h"

namespace os {

static_assert(kMaxPath == PATH_MAX, "path buffers hold the system's longest path");

std::FILE* OpenFileForRead(const char* path) {
    // Without waiting: opening a named pipe would block until a writer
    // came. It is refused below, as are folders (glibc opens those too) and
    // devices, which never end.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

long long FileSize(std::FILE* file) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace os
