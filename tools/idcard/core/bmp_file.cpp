// The BMP file format: a 14-byte file header, a 40-byte info header and the
// pixel rows, all little-endian.
#include <cstdint>

#include "idcard/photo.h"

namespace idcard {
namespace {

void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr std::uint32_t kHeadersSize = 14 + 40;
constexpr std::uint32_t kPixelsPerMetre = 11811;  // 300 dpi

}  // namespace

std::vector<unsigned char> EncodeBmp(const Bitmap24& bitmap) {
    const auto pixels = static_cast<std::uint32_t>(bitmap.rows.size());
    std::vector<unsigned char> out;
    out.reserve(kHeadersSize + pixels);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kHeadersSize + pixels);  // file size
    Put32(out, 0);                      // reserved
    Put32(out, kHeadersSize);           // offset of the pixels
    Put32(out, 40);                     // info header size
    Put32(out, static_cast<std::uint32_t>(bitmap.width));
    Put32(out, static_cast<std::uint32_t>(bitmap.height));  // positive: bottom row first
    Put16(out, 1);                                          // planes
    Put16(out, 24);                                         // bits per pixel
    Put32(out, 0);                                          // no compression
    Put32(out, pixels);
    Put32(out, kPixelsPerMetre);
    Put32(out, kPixelsPerMetre);
    Put32(out, 0);  // colours used
    Put32(out, 0);  // important colours
    out.insert(out.end(), bitmap.rows.begin(), bitmap.rows.end());
    return out;
}

}  // namespace idcard
