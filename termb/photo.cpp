/*
 * Draws a card's photo from a few ellipses and a neck rectangle and packs the pixels as BMP or
 * JPEG data. Both writers build one Drawing from the photo's background and seed, then ask it for
 * the colour at each x and y, so both hold the same picture. They differ in order: BMP rows go
 * bottom-up as blue, green, red, while the JPEG encoder gets them top-down as red, green, blue.
 */
#include "photo.h"

#include <array>
#include <cstdint>

#include "jpeg.h"
#include "seed.h"

namespace termb {
namespace {

struct Rgb {
    unsigned char r, g, b;
};

// Each cast keeps the low 8 bits: 0xF1C7A5 gives r 0xF1, g 0xC7, b 0xA5, and bits above 23 are
// dropped.
Rgb RgbOf(std::uint32_t c) {
    return {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)};
}

struct Ellipse {
    double cx, cy, rx, ry;
    bool Contains(int x, int y) const {
        // Distances are measured in radii, so the edge counts as inside: for the face, x 76 at y
        // 60 gives dx = 25 / 25 = 1.
        double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
};

constexpr std::array<std::uint32_t, 4> kSkin{0xF1C7A5, 0xE0AC8A, 0xC68E6A, 0x8D5B3C};
constexpr std::array<std::uint32_t, 4> kHair{0x1E1A18, 0x3B2A20, 0x6B4A2B, 0x9A9A9A};
constexpr std::array<std::uint32_t, 4> kCloth{0x2F4E7A, 0x5A2F3F, 0x30603A, 0x404040};

// Layers from back to front: the last one that covers a pixel paints it.
struct Drawing {
    Rgb background, skin, hair, cloth, eye, mouth;

    Rgb At(int x, int y) const {
        // Pixel coordinates, y growing downwards. The shoulders reach from y 104 to 176, so the
        // picture's last row, 125, cuts them off.
        static const Ellipse shoulders{51, 140, 52, 36}, hairline{51, 44, 30, 27}, face{51, 60, 25, 31},
            leftEye{41, 57, 3, 3}, rightEye{61, 57, 3, 3}, lips{51, 77, 8, 2.5};
        Rgb p = background;
        if (shoulders.Contains(x, y)) p = cloth;
        // Runs down to y 108, past the top of the shoulders, so that no background shows between
        // neck and cloth.
        if (x >= 43 && x <= 59 && y >= 80 && y <= 108) p = skin;  // neck
        if (hairline.Contains(x, y)) p = hair;
        // The face ellipse starts at y 29; the cut at 34 leaves the hair visible above the
        // forehead.
        if (face.Contains(x, y) && y > 34) p = skin;
        if (leftEye.Contains(x, y) || rightEye.Contains(x, y)) p = eye;
        if (lips.Contains(x, y)) p = mouth;
        return p;
    }
};

Drawing DrawingFor(const Photo& photo) {
    Generator g(photo.seed);
    auto pick = [&](const auto& palette) { return RgbOf(palette[g.Next() % palette.size()]); };
    // Braces evaluate from left to right, so skin, hair and cloth take the first, second and third
    // number of the stream. Another order would recolour the same card.
    return Drawing{RgbOf(photo.background), pick(kSkin), pick(kHair), pick(kCloth), RgbOf(0x202020), RgbOf(0xA03030)};
}

void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

std::vector<unsigned char> PhotoBmp(const Photo& photo) {
    const Drawing d = DrawingFor(photo);
    // Rounds a row up to a multiple of 4: 306 bytes become 309 / 4 * 4 = 308.
    const std::uint32_t stride = (kPhotoWidth * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = stride * kPhotoHeight;
    std::vector<unsigned char> out;
    // 54 is the two headers together, 14 + 40 bytes, and also the offset of the pixels.
    out.reserve(54 + pixelBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    PutLe(out, 54 + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    // BITMAPINFOHEADER: positive height, so rows go bottom-up.
    PutLe(out, 40, 4);
    PutLe(out, kPhotoWidth, 4);
    PutLe(out, kPhotoHeight, 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);  // BI_RGB
    PutLe(out, pixelBytes, 4);
    PutLe(out, 3780, 4);  // 96 dpi
    PutLe(out, 3780, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = kPhotoHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            Rgb p = d.At(x, y);
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        // Fills the row up to the stride, here with 2 zero bytes.
        out.resize(out.size() + stride - kPhotoWidth * 3, 0);
    }
    return out;
}

std::vector<unsigned char> PhotoJpeg(const Photo& photo) {
    const Drawing d = DrawingFor(photo);
    std::vector<unsigned char> pixels;
    pixels.reserve(kPhotoWidth * kPhotoHeight * 3);
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            Rgb p = d.At(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b});
        }
    }
    return EncodeJpeg(pixels, kPhotoWidth, kPhotoHeight);
}

}  // namespace termb
