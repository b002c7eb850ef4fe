// The parts of process.h that are the same on every system: reads that
// consume nothing unless complete, and frames on top of the bytes.
#include "os/process.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "process_common.h"

namespace os {

namespace detail {

Clock::time_point DeadlineAfter(std::chrono::milliseconds timeout) noexcept {
    const Clock::time_point now = Clock::now();
    // A zero or negative timeout gives a deadline already reached, for which MillisecondsLeft
    // returns 0.
    if (timeout.count() <= 0) return now;
    // A year is "endless" for a helper's answer, and cannot overflow.
    const auto cap = std::chrono::hours(24 * 365);
    // The cap is compared before the conversion, since a huge timeout could overflow the clock's
    // own unit.
    return now + (timeout < cap ? Clock::duration(timeout) : Clock::duration(cap));
}

long long MillisecondsLeft(Clock::time_point deadline) noexcept {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounding up keeps 0 for a deadline that has passed: 0.2 ms left gives 1.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    return ms.count();
}

void PutFrameLength(unsigned char* header, std::uint32_t length) noexcept {
    // Lowest byte first whatever the machine's order, so a length of 300 (0x012C) starts with 2C
    // 01. FrameLength reverses this.
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) header[i] = static_cast<unsigned char>(length >> (8 * i));
}

std::uint32_t FrameLength(const unsigned char* header) noexcept {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) length |= std::uint32_t{header[i]} << (8 * i);
    return length;
}

}  // namespace detail

namespace {

// (Not std::to_string: its digit table is a unique symbol, with which a
// shared library linking this could no longer be unloaded.)
std::string TooLong(std::uint64_t length, std::size_t maxBytes) {
    // Two numbers of at most 20 digits and 39 characters of text fit with room to spare.
    char text[96];
    std::snprintf(text, sizeof text, "a frame of %llu bytes is over the limit of %llu",
                  static_cast<unsigned long long>(length), static_cast<unsigned long long>(maxBytes));
    return text;
}

}  // namespace

IoResult Process::Fill(std::size_t size, detail::DeadlineClock::time_point deadline) {
    // Bytes left over from an earlier read count first, so this may not read at all. On a failure
    // or timeout what has arrived stays in m_pending, and a later call carries on from there.
    while (m_pending.size() < size) {
        IoResult more = ReadMore(deadline);
        if (!more.Ok()) return more;
    }
    return {};
}

IoResult Process::Read(void* data, std::size_t size, std::chrono::milliseconds timeout) {
    IoResult got = Fill(size, detail::DeadlineAfter(timeout));
    if (!got.Ok()) return got;
    if (size > 0) std::memcpy(data, m_pending.data(), size);
    // Taken out only after the whole read has succeeded; bytes beyond `size` stay for the next
    // one.
    m_pending.erase(0, size);
    return got;
}

IoResult Process::WriteFrame(std::string_view payload, std::chrono::milliseconds timeout) {
    // The header holds a 32-bit length, and the cast below would cut a larger one.
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
        return {IoStatus::Failed, TooLong(payload.size(), std::numeric_limits<std::uint32_t>::max())};
    }
    // One write for header and payload: one deadline, one pass through the pipe.
    std::string frame(kFrameHeaderBytes, '\0');
    detail::PutFrameLength(reinterpret_cast<unsigned char*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
    frame.append(payload);
    return Write(frame.data(), frame.size(), timeout);
}

IoResult Process::ReadFrame(std::string& payload, std::size_t maxBytes, std::chrono::milliseconds timeout) {
    // One deadline covers header and payload together; a slow header leaves less time for the
    // rest.
    const auto deadline = detail::DeadlineAfter(timeout);
    IoResult got = Fill(kFrameHeaderBytes, deadline);
    if (!got.Ok()) return got;
    // The header is looked at but left in m_pending, so after a timeout on the payload the next
    // ReadFrame starts at the same header again.
    const std::uint32_t length = detail::FrameLength(reinterpret_cast<const unsigned char*>(m_pending.data()));
    // Checked before waiting for the payload, so an oversized frame is not gathered in memory.
    if (length > maxBytes) return {IoStatus::Failed, TooLong(length, maxBytes)};
    got = Fill(kFrameHeaderBytes + length, deadline);
    if (!got.Ok()) return got;
    payload.assign(m_pending, kFrameHeaderBytes, length);
    // Header and payload leave together, which puts the next frame's header at the front.
    m_pending.erase(0, kFrameHeaderBytes + length);
    return got;
}

namespace parent {

// The child's side has no pending buffer: the header is consumed as soon as it is read. End of
// input, a failed read and a frame over the limit all give nullopt, and after any of them the
// stream is no longer known to stand at the start of a frame.
std::optional<std::string> ReadFrame(std::size_t maxBytes) {
    unsigned char header[kFrameHeaderBytes];
    if (!Read(header, sizeof header)) return std::nullopt;
    const std::uint32_t length = detail::FrameLength(header);
    if (length > maxBytes) return std::nullopt;
    std::string payload(length, '\0');
    if (!Read(payload.data(), payload.size())) return std::nullopt;
    return payload;
}

bool WriteFrame(std::string_view payload) {
    // Refused before a byte is written, so the stream still stands between frames.
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    std::string frame(kFrameHeaderBytes, '\0');
    detail::PutFrameLength(reinterpret_cast<unsigned char*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
    frame.append(payload);
    return Write(frame.data(), frame.size());
}

}  // namespace parent

}  // namespace os
