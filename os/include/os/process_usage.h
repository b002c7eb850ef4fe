// What the process holds of the system: memory, threads and handles (file
// descriptors on Linux), as a leak check samples it before and after a run.
#ifndef OS_PROCESS_USAGE_H
#define OS_PROCESS_USAGE_H

#include <string>
#include <vector>

namespace os {

struct Usage {
    long long memoryKb = 0;  // Linux: resident set (VmRSS); Windows: committed private memory (VirtualQuery)
    int threads = 0;         // Linux: /proc/self/status; Windows: Toolhelp32 snapshot
    int handles = 0;         // Linux: entries of /proc/self/fd; Windows: GetProcessHandleCount, or the
                             // system handle table under Wine (where that count is 0)
    int gdiObjects = 0;      // Windows: GetGuiResources (0 under Wine); 0 elsewhere
};

Usage SampleUsage();
// The figures in the system's own terms ("rss ... kB, threads ..., fds ...").
std::string Describe(const Usage& u);

// The ids of this process's children that run the program of that file
// name ("recogn_helper", "recogn_helper.exe"), for a check that a helper
// has ended or a test that kills one.
std::vector<unsigned long> ChildProcesses(const std::string& fileName);
// Kills a process at once; false when it cannot.
bool KillProcess(unsigned long id);

}  // namespace os

#endif
