// POSIX side of the platform layer.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "idcard/paths.h"
#include "idcard/system/platform.h"
#include "recogn.h"

namespace idcard {

const char* const kRecognFile = "librecogn.so";
const char* const kElFile = "libel.so";
const char* const kSdkFile = "libtermb.so";

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    unsigned char second = byte(i + 1);
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second > 0x9F) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second > 0x8F) return 0;
    return length;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (std::size_t i = 0; i < ansi.size();) {
        std::size_t n = SequenceLength(ansi, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(ansi, i, n);
            i += n;
        }
    }
    return out;
}

std::string GbkToUtf8(const std::string& gbk) {
    // The only GBK text the library hands out everywhere is its fixed
    // card-kind constant; anything else is shown as far as it is ASCII.
    if (gbk == RECOGN_B_CARD_KIND_GBK) return "\xE6\xB0\xB8\xE5\xB1\x85\xE8\xAF\x81";  // 永居证
    return AnsiToUtf8(gbk);
}

namespace {
bool g_closedAtStart[3] = {false, false, false};
}  // namespace

void GuardStandardStreams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free number: this one.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) == fd) g_closedAtStart[fd] = true;
    }
}

std::optional<WriteFailure> Write(Stream stream, const std::string& utf8) {
    int fd = stream == Stream::Out ? 1 : 2;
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

bool OutputReaderGone() {
    struct stat info {};
    if (fstat(1, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return false;
    // A pipe without a reader polls as an error; a socket whose peer went, as hung up.
    pollfd out{1, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

LocalTime ToLocalTime(std::time_t when) {
    LocalTime local{};
    localtime_r(&when, &local.fields);
    local.offsetMinutes = local.fields.tm_gmtoff / 60;
    return local;
}

std::string EnvVar(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string LoadedLibraryPath(const char* fileName) {
    // RTLD_NOLOAD finds the copy this process already has, under the name
    // it was linked with; its link map names the file it came from.
    void* handle = dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return "";
    std::string path;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    dlclose(handle);
    // Found through a run path such as $ORIGIN/../lib: shown without "bin/..".
    return NormalPath(path);
}

}  // namespace idcard
