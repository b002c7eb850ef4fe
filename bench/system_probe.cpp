#include "system_probe.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace bench {

#ifdef _WIN32
namespace {
double Seconds(const FILETIME& kernel, const FILETIME& user) {
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns units
}
}  // namespace

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel, user);
}

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel, user);
}

double CpuTimeStepSeconds() {
    // Wine takes the process times from Linux, in its 10 ms ticks.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    return wine ? 0.01 : 0.015625;
}

double OtherProcessCpuSeconds(unsigned long id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process) return -1;
    FILETIME created, exited, kernel, user;
    bool got = GetProcessTimes(process, &created, &exited, &kernel, &user) != 0;
    CloseHandle(process);
    return got ? Seconds(kernel, user) : -1;
}

double OtherProcessCpuStepSeconds() { return CpuTimeStepSeconds(); }

unsigned long OwnProcessId() { return GetCurrentProcessId(); }

std::size_t ResidentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize / 1024;
}

#ifdef _WIN64
const char* PlatformName() { return "win64"; }
#else
const char* PlatformName() { return "win32"; }
#endif

#else
namespace {
double Seconds(const rusage& u) {
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}
}  // namespace

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u);
}

double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return Seconds(u);
}

double CpuTimeStepSeconds() { return 1e-6; }

// The process's CPU-time clock counts in nanoseconds (/proc's stat only in
// 10 ms ticks).
double OtherProcessCpuSeconds(unsigned long id) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(static_cast<pid_t>(id), &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double OtherProcessCpuStepSeconds() { return 1e-9; }

unsigned long OwnProcessId() { return static_cast<unsigned long>(getpid()); }

std::size_t ResidentKiB() {
    // statm: total and resident size in pages.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long total = 0, resident = 0;
    int got = std::fscanf(f, "%lu %lu", &total, &resident);
    std::fclose(f);
    if (got != 2) return 0;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

const char* PlatformName() { return "native"; }
#endif

}  // namespace bench
