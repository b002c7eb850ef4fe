// Image files made in memory for el's image tests.
#ifndef EL_TEST_IMAGE_FILES_H
#define EL_TEST_IMAGE_FILES_H

#include <string>

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A picture whose every pixel differs from its neighbours in each channel,
// so a flipped, shifted or channel-swapped copy never matches.
struct Picture {
    int width;
    int height;
    Rgb At(int x, int y) const {
        return {static_cast<unsigned char>(x * 5 + y), static_cast<unsigned char>(y * 3 + 1),
                static_cast<unsigned char>(x * 7 + y * 11)};
    }
};

// The ID card photo's size.
const Picture kPhoto{102, 126};

// A 24-bit uncompressed BMP, rows bottom-up as most writers store them.
std::string BmpFile(const Picture& p);
// Only the 54-byte header of a 24-bit BMP, claiming the given size.
std::string BmpHeader(int width, int height);
// The same picture as PNG and JPEG: formats el does not read.
std::string PngFile(const Picture& p);
std::string JpegFile(const Picture& p);

#endif
