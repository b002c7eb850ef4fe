#include "image_files.h"

#include <stb/stb_image_write.h>

#include <vector>

namespace {

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned long v) {
    put16(s, static_cast<unsigned>(v & 0xFFFF));
    put16(s, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

std::vector<unsigned char> rgbRows(const Picture& p) {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string bmpHeader(int width, int height) {
    const unsigned long stride = (static_cast<unsigned long>(width) * 3 + 3) & ~3ul;
    const unsigned long dataSize = stride * static_cast<unsigned long>(height < 0 ? -height : height);
    std::string s = "BM";
    put32(s, 54 + dataSize);
    put32(s, 0);
    put32(s, 54);  // offset of the pixels
    put32(s, 40);  // BITMAPINFOHEADER
    put32(s, static_cast<unsigned long>(width));
    put32(s, static_cast<unsigned long>(height));
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);  // BI_RGB
    put32(s, dataSize);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    return s;
}

std::string bmpFile(const Picture& p) {
    std::string s = bmpHeader(p.width, p.height);
    const std::size_t pad = (4 - (p.width * 3) % 4) % 4;
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb c = p.at(x, y);
            s += static_cast<char>(c.b);
            s += static_cast<char>(c.g);
            s += static_cast<char>(c.r);
        }
        s.append(pad, '\0');
    }
    return s;
}

std::string pngFile(const Picture& p) {
    std::string s;
    const auto rgb = rgbRows(p);
    stbi_write_png_to_func(appendTo, &s, p.width, p.height, 3, rgb.data(), p.width * 3);
    return s;
}

std::string jpegFile(const Picture& p) {
    std::string s;
    const auto rgb = rgbRows(p);
    stbi_write_jpg_to_func(appendTo, &s, p.width, p.height, 3, rgb.data(), 90);
    return s;
}
