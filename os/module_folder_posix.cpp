#include <dlfcn.h>
#include <unistd.h>

#include "os/module_folder.h"

namespace os {

namespace {
std::string FolderOfPath(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

std::optional<std::string> FolderOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return std::nullopt;
    return FolderOfPath(info.dli_fname);
}

std::optional<std::string> ProgramFolder() {
    // The program's own file as the kernel names it (argv[0], which dladdr
    // gives for the program, may be a bare name).
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return FolderOfPath(path);
        }
        path.resize(path.size() * 2);  // cut: try a larger buffer
    }
}

}  // namespace os
