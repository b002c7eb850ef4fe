#include <dirent.h>

#include <fstream>
#include <sstream>

#include "os/process_usage.h"

namespace os {

namespace {

// A "Name:   value" line of /proc/self/status.
long long StatusValue(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::istringstream value(line.substr(name.size() + 1));
            long long n = -1;
            value >> n;
            return n;
        }
    }
    return -1;
}

int OpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int n = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') ++n;
    }
    closedir(dir);
    return n - 1;  // the one opendir itself holds
}

}  // namespace

Usage SampleUsage() {
    Usage u;
    u.memoryKb = StatusValue("VmRSS");
    u.threads = static_cast<int>(StatusValue("Threads"));
    u.handles = OpenDescriptors();
    return u;
}

std::string Describe(const Usage& u) {
    return "rss " + std::to_string(u.memoryKb) + " kB, threads " + std::to_string(u.threads) + ", fds " +
           std::to_string(u.handles);
}

}  // namespace os
