// JPEG encoding of RGB pixels (stb_image_write).
#ifndef TERMB_JPEG_H
#define TERMB_JPEG_H

#include <vector>

namespace termb {

// rgb: height rows of width pixels, top row first, 3 bytes a pixel.
std::vector<unsigned char> EncodeJpeg(const std::vector<unsigned char>& rgb, int width, int height);

}  // namespace termb

#endif
