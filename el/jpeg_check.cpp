#include "jpeg_check.h"

namespace el {

namespace {

constexpr int kNoMarker = 0xFF;
constexpr int kMaxCodes = 256;
constexpr std::size_t kDecoderBuffer = 128;

constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDht = 0xC4, kProgressiveSof = 0xC2;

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
    void Seek(std::size_t pos) { m_pos = pos < m_size ? pos : m_size; }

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

enum class Verdict { Go, Refuse, DecoderStops };

// The Huffman tables defined so far, by class (0 DC, 1 AC) and number.
struct Tables {
    bool defined[2][4] = {};
};

// A DHT segment after its marker, read as the decoder reads it.
Verdict ReadDht(Bytes& in, Tables& tables) {
    int left = in.Next16() - 2;
    while (left > 0) {
        const int q = in.Next();
        const int tableClass = q >> 4, number = q & 15;
        if (tableClass > 1 || number > 3) return Verdict::DecoderStops;
        int codes = 0;
        for (int i = 0; i < 16; ++i) codes += in.Next();
        if (codes > kMaxCodes) return Verdict::Refuse;
        tables.defined[tableClass][number] = true;
        in.Skip(static_cast<std::size_t>(codes));
        left -= 17 + codes;
    }
    return left == 0 ? Verdict::Go : Verdict::DecoderStops;
}

// The header of an SOS segment after its length: each table the scan
// decodes with must have been defined. A sequential scan uses both tables
// of each component; a progressive one the DC table in a first DC scan, the
// AC table in an AC scan, none in a DC refinement.
Verdict CheckScan(Bytes& in, const Tables& tables, bool progressive) {
    const int components = in.Next();
    int dc[4] = {}, ac[4] = {};
    for (int i = 0; i < components && i < 4; ++i) {
        in.Next();  // component id
        const int q = in.Next();
        dc[i] = q >> 4;
        ac[i] = q & 15;
    }
    if (components < 1 || components > 4) return Verdict::DecoderStops;
    const int spectralStart = in.Next();
    in.Next();  // spectral end
    const int approximationHigh = in.Next() >> 4;
    const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
    const bool usesAc = !progressive || spectralStart != 0;
    for (int i = 0; i < components; ++i) {
        if (usesDc && (dc[i] > 3 || !tables.defined[0][dc[i]])) return Verdict::Refuse;
        if (usesAc && (ac[i] > 3 || !tables.defined[1][ac[i]])) return Verdict::Refuse;
    }
    return Verdict::Go;
}

}  // namespace

bool JpegSafeToDecode(const unsigned char* data, std::size_t size) {
    Bytes in(data, size);
    if (in.Marker() != kSoi) return true;  // not a JPEG to the decoder
    if (in.Pos() > kDecoderBuffer) return false;
    Tables tables;
    bool progressive = false;
    bool inScan = false;
    while (!in.AtEnd()) {
        const int marker = inScan ? in.MarkerAfterData() : in.Marker();
        inScan = false;
        if (marker == kEoi) return true;
        if (marker == kNoMarker || (marker >= 0xD0 && marker <= kSoi) || marker == 0x01) continue;
        Verdict verdict = Verdict::Go;
        if (marker == kDht) {
            verdict = ReadDht(in, tables);
        } else {
            // Any other segment: its length counts its own two bytes; the
            // decoder refuses a shorter one.
            const std::size_t start = in.Pos();
            const int length = in.Next16();
            if (length < 2) return true;
            if (marker == kProgressiveSof) progressive = true;
            if (marker == kSos) {
                verdict = CheckScan(in, tables, progressive);
                inScan = true;  // entropy-coded data follows
            }
            in.Seek(start + static_cast<std::size_t>(length));
        }
        if (verdict == Verdict::Refuse) return false;
        if (verdict == Verdict::DecoderStops) return true;
    }
    return true;
}

}  // namespace el
