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

// Largest photo file and image accepted: far above an ID card's photo
// (102 x 126 pixels, some 38 KiB), so that a hostile file is refused before
// it is read or memory is taken for it.
constexpr long long kMaxFileBytes = 4LL * 1024 * 1024;
constexpr int kMaxImageSide = 4096;

// Decodes a BMP file; null when the file is missing, truncated, corrupt or
// too large. The path is in the ANSI code page on Windows.
std::unique_ptr<Image> DecodeImageFile(const char* path);

}  // namespace el

#endif
