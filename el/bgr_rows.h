// A decoded image as the rows of a 24-bit device-independent bitmap: blue,
// green, red, each row padded to a multiple of 4 bytes, top row first.
#ifndef EL_BGR_ROWS_H
#define EL_BGR_ROWS_H

#include "image.h"
#include "os/bitmap.h"

namespace el {

using BgrRows = os::BgrRows;

BgrRows ToBgrRows(const Image& image);

}  // namespace el

#endif
