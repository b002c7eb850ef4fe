#include "png_check.h"

#include <cstdint>
#include <cstring>

namespace el {

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkHeader = 8;  // length, type
constexpr std::size_t kChunkCrc = 4;

std::uint32_t BigEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool PngChunksFit(const unsigned char* data, std::size_t size) {
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return true;
    std::size_t pos = sizeof kSignature;
    // The decoder reads the chunks in order and stops at IEND; a header cut
    // short it reads as zeros, an unknown critical chunk it refuses.
    while (size - pos >= kChunkHeader) {
        const std::uint32_t length = BigEndian32(data + pos);
        const bool end = std::memcmp(data + pos + 4, "IEND", 4) == 0;
        pos += kChunkHeader;
        if (length > size - pos) return false;
        if (end) return true;
        pos += length;
        pos += kChunkCrc < size - pos ? kChunkCrc : size - pos;
    }
    return true;
}

}  // namespace el
