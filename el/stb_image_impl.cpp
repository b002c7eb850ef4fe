// The one translation unit that compiles the stb_image decoder.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP             // the photo file is a BMP; no other decoder is built
#define STBI_NO_STDIO             // files are read by el itself (ANSI paths)
#define STBI_NO_FAILURE_STRINGS   // no shared failure-reason state
#define STBI_MAX_DIMENSIONS 4096  // kMaxImageSide
#include <stb/stb_image.h>

#include "image.h"

static_assert(STBI_MAX_DIMENSIONS == el::kMaxImageSide, "decoder limit must match el's");

void el::DecoderFree::operator()(unsigned char* pixels) const noexcept { stbi_image_free(pixels); }
