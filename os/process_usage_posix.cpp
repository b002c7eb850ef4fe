/*
 * Samples this process's own memory, thread and descriptor counts from /proc, and finds and kills
 * its direct children. SampleUsage gathers the figures into a Usage that Describe turns into text.
 * ChildProcesses yields ids that KillProcess takes one at a time. No state is kept between calls,
 * so every sample reads /proc afresh.
 */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

#include "os/process_usage.h"

namespace os {

namespace {

// A "Name:   value" line of /proc/self/status.
long long StatusValue(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // The colon is part of the comparison, so a longer field name that starts the same does
        // not match.
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::istringstream value(line.substr(name.size() + 1));
            long long n = -1;
            // Extraction skips the padding and stops before the unit: "VmRSS:   1234 kB" gives
            // 1234.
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
        // Skips "." and "..". With descriptors 0, 1 and 2 open, the directory's own makes n 4, and
        // 3 is returned.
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

std::vector<unsigned long> ChildProcesses(const std::string& fileName) {
    std::vector<unsigned long> ids;
    DIR* proc = opendir("/proc");
    if (!proc) return ids;
    const long self = static_cast<long>(getpid());
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only wholly numeric entries are processes; "self" parses as 0 and is skipped.
        if (pid <= 0 || *end != '\0') continue;
        // "pid (name) state ppid ...": the name, cut at 15 bytes, may hold
        // blanks and parentheses, so the fields after it count from the last ')'.
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto open = stat.find('('), close = stat.rfind(')');
        // A process that ended since readdir leaves stat empty, which is skipped here.
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = -1;
        rest >> state >> parent;
        // The wanted name is cut to 15 bytes too: "browser-renderer" matches "browser-rendere", as
        // would any other name with that beginning.
        if (parent == self && stat.substr(open + 1, close - open - 1) == fileName.substr(0, 15)) {
            ids.push_back(static_cast<unsigned long>(pid));
        }
    }
    closedir(proc);
    return ids;
}

// True means the signal was sent, not that the process is gone already.
bool KillProcess(unsigned long id) { return ::kill(static_cast<pid_t>(id), SIGKILL) == 0; }

}  // namespace os
