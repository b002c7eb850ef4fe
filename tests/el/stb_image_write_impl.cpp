// The one translation unit that compiles the PNG and JPEG writer the image
// fixtures use.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
