// Checks made before a JPEG reaches the decoder, stb_image 2.27 (the one
// Debian 12 ships), for three ways a file makes it go past its tables:
// - a DHT segment declaring more than 256 codes: the decoder builds the
//   Huffman table without counting them;
// - a scan that decodes with a Huffman table no DHT segment defined: the
//   decoder takes the table's uninitialised memory for one, and indexes far
//   out of its tables with it;
// - a start-of-image marker after so many fill bytes that it ends past the
//   file's first 128 bytes: the format probe then reads past the decoder's
//   first buffer and can only go back to the start of the buffer it has, so
//   the decoder reads another stream than the file, which may end in stale
//   bytes of the buffer.
#ifndef EL_JPEG_CHECK_H
#define EL_JPEG_CHECK_H

#include <cstddef>

namespace el {

// False for a JPEG with any of them. The markers are walked the way the
// decoder finds them (padding, fill bytes, entropy-coded data up to the
// next marker), so every DHT segment it could reach is seen. True for
// anything else, JPEG or not.
bool JpegSafeToDecode(const unsigned char* data, std::size_t size);

}  // namespace el

#endif
