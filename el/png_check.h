// A check made before a PNG reaches the decoder, stb_image 2.27: it grows
// its buffer for an IDAT chunk to the chunk's declared length before
// reading it, so a file of a hundred bytes can make it ask for gigabytes.
#ifndef EL_PNG_CHECK_H
#define EL_PNG_CHECK_H

#include <cstddef>

namespace el {

// False for a PNG with a chunk, up to its IEND, that declares more bytes
// than the file has left: such a file is truncated or corrupt. True for
// anything else, PNG or not.
bool PngChunksFit(const unsigned char* data, std::size_t size);

}  // namespace el

#endif
