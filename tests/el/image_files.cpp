/*
 * Builds BMP, PNG and JPEG files in memory from a Picture, as byte strings. The BMP is assembled
 * by hand from BmpHeader and padded rows, while PNG and JPEG go through stb with the unpadded RGB
 * rows from RgbRows. BmpHeader can also be used alone, and accepts a negative height.
 */
#include "image_files.h"

#include <stb/stb_image_write.h>

#include <vector>

namespace {

void Put16(std::string& s, unsigned v) {
    // Low byte first, as BMP fields are stored, whatever the machine's own byte order.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned long v) {
    Put16(s, static_cast<unsigned>(v & 0xFFFF));
    Put16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

std::vector<unsigned char> RgbRows(const Picture& p) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.At(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

// stb may deliver a file in several pieces, so each is added to what came before.
void AppendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string BmpHeader(int width, int height) {
    // Rounds up to a multiple of four: width 5 gives (15 + 3) & ~3 = 16.
    const unsigned long stride = (static_cast<unsigned long>(width) * 3 + 3) & ~3ul;
    // A negative height marks rows stored top first; the data size needs its magnitude, while the
    // height field keeps the sign.
    const unsigned long dataSize = stride * static_cast<unsigned long>(height < 0 ? -height : height);
    std::string s = "BM";
    Put32(s, 54 + dataSize);
    Put32(s, 0);
    Put32(s, 54);  // offset of the pixels
    Put32(s, 40);  // BITMAPINFOHEADER
    Put32(s, static_cast<unsigned long>(width));
    Put32(s, static_cast<unsigned long>(height));
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);  // BI_RGB
    Put32(s, dataSize);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    return s;
}

std::string BmpFile(const Picture& p) {
    std::string s = BmpHeader(p.width, p.height);
    // The outer % 4 turns a pad of 4 into 0: width 4 needs none, width 5 needs 1.
    const std::size_t pad = (4 - (p.width * 3) % 4) % 4;
    // The header's positive height means the bottom row comes first.
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.At(x, y);
            s += static_cast<char>(c.b);
            s += static_cast<char>(c.g);
            s += static_cast<char>(c.r);
        }
        s.append(pad, '\0');
    }
    return s;
}

std::string PngFile(const Picture& p) {
    std::string s;
    const auto rgb = RgbRows(p);
    stbi_write_png_to_func(AppendTo, &s, p.width, p.height, 3, rgb.data(), p.width * 3);
    return s;
}

std::string JpegFile(const Picture& p) {
    std::string s;
    const auto rgb = RgbRows(p);
    // Quality 90 is lossy, so decoded pixels can differ slightly from the Picture.
    stbi_write_jpg_to_func(AppendTo, &s, p.width, p.height, 3, rgb.data(), 90);
    return s;
}
