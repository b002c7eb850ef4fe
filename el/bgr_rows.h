// Pixels laid out as a 24-bit device-independent bitmap wants them: blue,
// green, red, each row padded to a multiple of 4 bytes, top row first.
#ifndef EL_BGR_ROWS_H
#define EL_BGR_ROWS_H

#include <vector>

#include "image.h"

namespace el {

struct BgrRows {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
    std::vector<unsigned char> bytes;
};

BgrRows toBgrRows(const Image& image);

}  // namespace el

#endif
