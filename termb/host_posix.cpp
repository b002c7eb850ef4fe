#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host.h"

namespace termb::host {
bool IsSeparator(char c) { return c == '/'; }

std::string EnvVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string SystemTempDir() {
    std::string dir = EnvVar("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool MakeDirs(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t limit, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<std::string> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return fail(errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                                        : std::string("cannot be read: ") + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        return fail(TooBig(static_cast<unsigned long long>(st.st_size), limit));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::string("cannot be read: ") + std::strerror(errno));
    // At most one chunk past the limit: a file that grew since is refused too.
    std::string text;
    char chunk[16384];
    while (text.size() <= limit) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (text.size() > limit) return fail(TooBig(text.size(), limit));
    return text;
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

void RemoveDir(const std::string& path) { rmdir(path.c_str()); }

void ReportProblem(const std::string& text) {
    // el as the host loaded it, by its SONAME; never loaded here.
    using WriteInfo = void (*)(int, const char*, ...);
    if (void* el = dlopen(TERMB_EL_SONAME, RTLD_LAZY | RTLD_NOLOAD)) {
        auto write = reinterpret_cast<WriteInfo>(dlsym(el, "elWriteInfo"));
        if (write) write(2, "(%s) %s", "termb simulator", text.c_str());
        dlclose(el);
        if (write) return;
    }
    std::fprintf(stderr, "termb simulator: %s\n", text.c_str());
}

std::string TextFromUtf8(const std::string& utf8) { return utf8; }

std::string PathFromUtf8(const std::string& utf8) { return utf8; }

std::size_t CharLength(std::string_view text, std::size_t pos) {
    auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return len <= text.size() - pos ? len : text.size() - pos;
}

}  // namespace termb::host
