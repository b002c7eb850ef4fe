/*
 * Encodes packed RGB pixels as a JPEG in memory: stb_image_write hands its output piece by piece
 * to Append, which collects it in a vector.
 */
#include "jpeg.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace termb {
namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const std::vector<unsigned char>& rgb, int width, int height) {
    std::vector<unsigned char> out;
    // Clearing drops partial output, so an empty result means failure.
    if (!stbi_write_jpg_to_func(Append, &out, width, height, 3, rgb.data(), 90)) out.clear();
    return out;
}

}  // namespace termb
