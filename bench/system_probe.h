// What the benchmark asks of the system: CPU time and resident size (the
// environment goes through os/environment.h).
#ifndef BENCH_SYSTEM_PROBE_H
#define BENCH_SYSTEM_PROBE_H

#include <cstddef>
#include <string>

namespace bench {

// CPU time (user + system) of the whole process and of the calling thread.
double ProcessCpuSeconds();
double ThreadCpuSeconds();
// The step in which those times advance: microseconds on Linux; on Windows
// the clock tick (15.6 ms; 10 ms under Wine, which counts in Linux ticks).
double CpuTimeStepSeconds();

// CPU time of another process of this user (the helper), and the step in
// which it advances; negative when the system does not tell it.
double OtherProcessCpuSeconds(unsigned long id);
double OtherProcessCpuStepSeconds();

// This process's id.
unsigned long OwnProcessId();

// Resident size of the process (working set on Windows).
std::size_t ResidentKiB();

// The build: "native", "win32" or "win64".
const char* PlatformName();

}  // namespace bench

#endif
