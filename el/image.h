// A decoded image as elLoadImage hands it out: RGB pixels, top row first.
#ifndef EL_IMAGE_H
#define EL_IMAGE_H

#include <memory>

namespace el {

// Frees pixels allocated by the decoder.
struct DecoderFree {
    void operator()(unsigned char* pixels) const noexcept;
};

struct Image {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, DecoderFree> rgb;  // width * height * 3 bytes
};

// Largest image accepted, so that a hostile header cannot exhaust memory.
constexpr int kMaxImageSide = 16384;
constexpr long long kMaxImagePixels = 64LL * 1024 * 1024;

// Decodes a BMP file; null when the file is missing,
// truncated, corrupt or too large. The path is in the ANSI code page on
// Windows.
std::unique_ptr<Image> decodeImageFile(const char* path);

}  // namespace el

#endif
