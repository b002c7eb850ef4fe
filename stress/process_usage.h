// What the process holds of the system: memory, threads and handles (file
// descriptors on Linux), sampled before and after a stress run.
#ifndef STRESS_PROCESS_USAGE_H
#define STRESS_PROCESS_USAGE_H

#include <string>

namespace stress {

struct Usage {
    long long memoryKb = 0;  // Linux: resident set (VmRSS); Windows: committed private memory (VirtualQuery)
    int threads = 0;         // Linux: /proc/self/status; Windows: Toolhelp32 snapshot
    int handles = 0;         // Linux: entries of /proc/self/fd; Windows: GetProcessHandleCount, or the
                             // system handle table under Wine (where that count is 0)
    int gdiObjects = 0;      // Windows: GetGuiResources (0 under Wine); 0 elsewhere
};

Usage SampleUsage();
std::string Describe(const Usage& u);

// False in a sanitizer build, whose shadow memory and quarantine of freed
// blocks make the memory figure meaningless for leak checks (the address
// sanitizer checks for leaks itself at exit).
constexpr bool kMemoryIsMeaningful =
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif

}  // namespace stress

#endif
