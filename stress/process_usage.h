// The process usage that the stress run samples before and after its load
// (the layer's os/process_usage.h), and whether its memory figure means
// anything in this build.
#ifndef STRESS_PROCESS_USAGE_H
#define STRESS_PROCESS_USAGE_H

#include "os/process_usage.h"

namespace stress {

using os::Describe;
using os::SampleUsage;
using os::Usage;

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
