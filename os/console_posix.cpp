/*
 * Gives the program its arguments and its output streams over raw descriptors.
 * GuardStandardStreams has to run before other files are opened and before Write, which relies on
 * the flags it leaves.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/console.h"

namespace os {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

namespace {
// Indexed by descriptor: set where /dev/null now stands in for a stream that was closed.
bool g_closedAtStart[3] = {false, false, false};
}  // namespace

// Without this, the next file opened could get number 1 or 2 and receive the program's output.
// Going up from 0 fills lower gaps first, so open returns the number wanted.
void GuardStandardStreams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number: this one.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == fd) g_closedAtStart[fd] = true;
    }
}

std::optional<WriteFailure> Write(Stream stream, const std::string& utf8) {
    int fd = stream == Stream::Out ? 1 : 2;
    // /dev/null would accept the bytes, so the flag is what turns a lost stream into an error.
    if (g_closedAtStart[fd]) {
        return WriteFailure{false, std::string(fd == 1 ? "standard output" : "standard error") + " is closed"};
    }
    for (std::size_t done = 0; done < utf8.size();) {
        ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return WriteFailure{errno == EPIPE, n < 0 ? std::strerror(errno) : "nothing was written"};
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// Asks without waiting or writing. A full pipe that still has a reader gives no event, hence
// false.
bool OutputReaderGone() {
    struct stat info {};
    if (fstat(1, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return false;
    // A pipe without a reader polls as an error; a socket whose peer went, as hung up.
    pollfd out{1, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace os
