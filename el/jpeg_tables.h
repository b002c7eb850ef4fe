// A check made before a JPEG reaches the decoder. stb_image 2.27 (the one
// Debian 12 ships) builds a Huffman table from a DHT segment without
// checking that it declares at most 256 codes, and writes past the table
// when it declares more.
#ifndef EL_JPEG_TABLES_H
#define EL_JPEG_TABLES_H

#include <cstddef>

namespace el {

// False for a JPEG with a Huffman table of more than 256 codes, in any DHT
// segment the decoder could reach: the markers are walked the way the
// decoder finds them (padding, fill bytes, entropy-coded data up to the
// next marker). True for anything else, JPEG or not.
bool JpegHuffmanTablesFit(const unsigned char* data, std::size_t size);

}  // namespace el

#endif
