// The card photo: a small face-like drawing, the same for the same card.
#ifndef TERMB_PHOTO_H
#define TERMB_PHOTO_H

#include <vector>

#include "scenario.h"

namespace termb {

inline constexpr int kPhotoWidth = 102;
inline constexpr int kPhotoHeight = 126;

// A 24-bit BMP file: bottom-up rows padded to 4 bytes.
std::vector<unsigned char> PhotoBmp(const Photo& photo);
// The same picture as a JPEG file.
std::vector<unsigned char> PhotoJpeg(const Photo& photo);

}  // namespace termb

#endif
