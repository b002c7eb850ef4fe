#include "jpeg_check.h"

namespace el {

namespace {

constexpr int kNoMarker = 0xFF;
constexpr int kMaxCodes = 256;
constexpr std::size_t kDecoderBuffer = 128;

// The file as the decoder reads it: zeros past the end.
class Bytes {
public:
    Bytes(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_pos >= m_size; }
    int Next() { return AtEnd() ? 0 : m_data[m_pos++]; }
    int Next16() {
        const int high = Next();
        return high << 8 | Next();
    }
    void Skip(std::size_t n) { m_pos = n < m_size - m_pos ? m_pos + n : m_size; }
    std::size_t Pos() const { return m_pos; }

    // The decoder's marker read: a byte that is not 0xFF is no marker;
    // after 0xFF, fill bytes 0xFF are skipped and the next byte is it.
    int Marker() {
        int x = Next();
        if (x != 0xFF) return kNoMarker;
        while (x == 0xFF && !AtEnd()) x = Next();
        return x;
    }
    // The marker that ends entropy-coded data: 0xFF 0x00 is a data byte
    // and restart markers belong to the data.
    int MarkerAfterData() {
        while (!AtEnd()) {
            if (Next() != 0xFF) continue;
            int c = Next();
            while (c == 0xFF && !AtEnd()) c = Next();
            if (c != 0 && (c < 0xD0 || c > 0xD7)) return c;
        }
        return kNoMarker;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

enum class Tables { Fit, TooManyCodes, DecoderStops };

// A DHT segment after its marker, read as the decoder reads it.
Tables CheckDht(Bytes& in) {
    int left = in.Next16() - 2;
    while (left > 0) {
        const int tableClass = in.Next();
        if (tableClass >> 4 > 1 || (tableClass & 15) > 3) return Tables::DecoderStops;
        int codes = 0;
        for (int i = 0; i < 16; ++i) codes += in.Next();
        if (codes > kMaxCodes) return Tables::TooManyCodes;
        in.Skip(static_cast<std::size_t>(codes));
        left -= 17 + codes;
    }
    return left == 0 ? Tables::Fit : Tables::DecoderStops;
}

}  // namespace

bool JpegSafeToDecode(const unsigned char* data, std::size_t size) {
    Bytes in(data, size);
    if (in.Marker() != 0xD8) return true;  // no start-of-image: not a JPEG to the decoder
    if (in.Pos() > kDecoderBuffer) return false;
    bool inScan = false;
    while (!in.AtEnd()) {
        const int marker = inScan ? in.MarkerAfterData() : in.Marker();
        inScan = false;
        if (marker == 0xD9) return true;  // end of image
        if (marker == kNoMarker || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
        if (marker == 0xC4) {
            const Tables tables = CheckDht(in);
            if (tables == Tables::TooManyCodes) return false;
            if (tables == Tables::DecoderStops) return true;
            continue;
        }
        // Any other segment: its length counts its own two bytes; the
        // decoder refuses a shorter one.
        const int length = in.Next16();
        if (length < 2) return true;
        in.Skip(static_cast<std::size_t>(length - 2));
        inScan = marker == 0xDA;  // start of scan: entropy-coded data follows
    }
    return true;
}

}  // namespace el
