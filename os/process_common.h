// What the two systems' halves of process.h share: deadlines and the frame
// header.
#ifndef OS_PROCESS_COMMON_H
#define OS_PROCESS_COMMON_H

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "os/process.h"

namespace os::detail {

using Clock = DeadlineClock;

// Now plus timeout, held below the clock's end for an "endless" timeout.
Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) noexcept;

// Whole milliseconds left until the deadline, rounded up so that a wait
// does not wake just before it; 0 once it has passed.
long long MillisecondsLeft(Clock::time_point deadline) noexcept;

void PutFrameLength(unsigned char* header, std::uint32_t length) noexcept;
std::uint32_t FrameLength(const unsigned char* header) noexcept;

}  // namespace os::detail

#endif
