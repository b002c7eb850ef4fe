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

Clock::time_point deadlineAfter(std::chrono::milliseconds timeout) noexcept {
    const Clock::time_point now = Clock::now();
    if (timeout.count() <= 0) return now;
    // A year is "endless" for a helper's answer, and cannot overflow.
    const auto cap = std::chrono::hours(24 * 365);
    return now + (timeout < cap ? Clock::duration(timeout) : Clock::duration(cap));
}

long long millisecondsLeft(Clock::time_point deadline) noexcept {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
    return ms.count();
}

void putFrameLength(unsigned char* header, std::uint32_t length) noexcept {
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) header[i] = static_cast<unsigned char>(length >> (8 * i));
}

std::uint32_t frameLength(const unsigned char* header) noexcept {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) length |= std::uint32_t{header[i]} << (8 * i);
    return length;
}

}  // namespace detail

namespace {

// (Not std::to_string: its digit table is a unique symbol, with which a
// shared library linking this could no longer be unloaded.)
std::string tooLong(std::uint64_t length, std::size_t maxBytes) {
    char text[96];
    std::snprintf(text, sizeof text, "a frame of %llu bytes is over the limit of %llu",
                  static_cast<unsigned long long>(length), static_cast<unsigned long long>(maxBytes));
    return text;
}

}  // namespace

IoResult Process::fill(std::size_t size, detail::DeadlineClock::time_point deadline) {
    while (pending_.size() < size) {
        IoResult more = readMore(deadline);
        if (!more.ok()) return more;
    }
    return {};
}

IoResult Process::read(void* data, std::size_t size, std::chrono::milliseconds timeout) {
    IoResult got = fill(size, detail::deadlineAfter(timeout));
    if (!got.ok()) return got;
    if (size > 0) std::memcpy(data, pending_.data(), size);
    pending_.erase(0, size);
    return got;
}

IoResult Process::writeFrame(std::string_view payload, std::chrono::milliseconds timeout) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) {
        return {IoStatus::Failed, tooLong(payload.size(), std::numeric_limits<std::uint32_t>::max())};
    }
    // One write for header and payload: one deadline, one pass through the pipe.
    std::string frame(kFrameHeaderBytes, '\0');
    detail::putFrameLength(reinterpret_cast<unsigned char*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
    frame.append(payload);
    return write(frame.data(), frame.size(), timeout);
}

IoResult Process::readFrame(std::string& payload, std::size_t maxBytes, std::chrono::milliseconds timeout) {
    const auto deadline = detail::deadlineAfter(timeout);
    IoResult got = fill(kFrameHeaderBytes, deadline);
    if (!got.ok()) return got;
    const std::uint32_t length = detail::frameLength(reinterpret_cast<const unsigned char*>(pending_.data()));
    if (length > maxBytes) return {IoStatus::Failed, tooLong(length, maxBytes)};
    got = fill(kFrameHeaderBytes + length, deadline);
    if (!got.ok()) return got;
    payload.assign(pending_, kFrameHeaderBytes, length);
    pending_.erase(0, kFrameHeaderBytes + length);
    return got;
}

namespace parent {

std::optional<std::string> readFrame(std::size_t maxBytes) {
    unsigned char header[kFrameHeaderBytes];
    if (!read(header, sizeof header)) return std::nullopt;
    const std::uint32_t length = detail::frameLength(header);
    if (length > maxBytes) return std::nullopt;
    std::string payload(length, '\0');
    if (!read(payload.data(), payload.size())) return std::nullopt;
    return payload;
}

bool writeFrame(std::string_view payload) {
    if (payload.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    std::string frame(kFrameHeaderBytes, '\0');
    detail::putFrameLength(reinterpret_cast<unsigned char*>(frame.data()), static_cast<std::uint32_t>(payload.size()));
    frame.append(payload);
    return write(frame.data(), frame.size());
}

}  // namespace parent

}  // namespace os
