// The holder's photo as the library hands it out (a bitmap handle), turned
// into pixels and a BMP file.
#ifndef IDCARD_PHOTO_H
#define IDCARD_PHOTO_H

#include <cstddef>
#include <optional>
#include <vector>

namespace idcard {

// 24-bit pixels, bottom row first, each pixel blue, green, red, rows padded
// to 4 bytes: the layout of a BMP file's pixel array.
struct Bitmap24 {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rows;
    std::size_t Stride() const { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }
};

// Copies the pixels of a handle from GetIdCardPhoto and frees the handle
// (os::TakeBitmap). Nothing for 0 or a handle that cannot be read.
std::optional<Bitmap24> TakePhotoBitmap(int handle);

// The bytes of a BMP file holding the bitmap.
std::vector<unsigned char> EncodeBmp(const Bitmap24& bitmap);

}  // namespace idcard

#endif
