// Reads a fuzz input front to back. Past its end every number is 0 and
// every byte run empty, so any input is a complete script.
#ifndef FUZZ_BYTE_READER_H
#define FUZZ_BYTE_READER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Empty() const { return m_pos >= m_bytes.size(); }

    std::uint8_t U8() { return Empty() ? 0 : static_cast<std::uint8_t>(m_bytes[m_pos++]); }
    std::uint16_t U16() {
        const unsigned low = U8();
        return static_cast<std::uint16_t>(low | static_cast<unsigned>(U8()) << 8);
    }
    // Little-endian, two's complement.
    std::int32_t I32() {
        std::uint32_t v = U16();
        v |= static_cast<std::uint32_t>(U16()) << 16;
        return static_cast<std::int32_t>(v);
    }
    // The next n bytes, or fewer when the input ends first.
    std::string_view Bytes(std::size_t n) {
        const std::size_t left = Empty() ? 0 : m_bytes.size() - m_pos;
        const std::string_view out = m_bytes.substr(m_pos, n < left ? n : left);
        m_pos += out.size();
        return out;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace fuzz

#endif
