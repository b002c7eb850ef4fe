#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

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

std::optional<std::string> FullFolderOf(const void* address) {
    std::optional<std::string> folder = FolderOf(address);
    if (folder && !folder->empty() && folder->front() == '/') return folder;
    // "start-end perms offset dev inode   path" lines: the one whose range
    // holds the address names the file.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2 || at < start || at >= end) continue;
        const auto slash = line.find('/');
        if (slash == std::string::npos) return std::nullopt;
        return FolderOfPath(line.substr(slash));
    }
    return std::nullopt;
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
