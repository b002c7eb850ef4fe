#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include <stb/stb_image.h>

#include "image.h"
#include "system.h"

namespace el {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// Larger files are refused without decoding: the largest accepted image is
// 64 Mi pixels, 256 MiB even as a 32-bit BMP.
constexpr std::size_t kMaxFileBytes = 260u * 1024 * 1024;

bool readFile(const char* path, std::vector<unsigned char>& bytes) {
    std::unique_ptr<std::FILE, FileClose> file(openImageFile(path));
    if (!file) {
        return false;
    }
    unsigned char chunk[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        if (n == 0) {
            return !std::ferror(file.get());
        }
        if (bytes.size() + n > kMaxFileBytes) {
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// Feeds the decoder from memory and notes when it asks for bytes past the
// end. The decoder fills a short BMP with zeros rather than fail;
// a decoder that ran dry means a truncated file.
struct Reader {
    const std::vector<unsigned char>& bytes;
    std::size_t pos = 0;
    bool ranDry = false;

    static int read(void* user, char* out, int size) {
        auto& r = *static_cast<Reader*>(user);
        const std::size_t left = r.bytes.size() - r.pos;
        const std::size_t n = size <= 0 ? 0 : std::min(left, static_cast<std::size_t>(size));
        if (n == 0 && size > 0) {
            r.ranDry = true;
            return 0;
        }
        std::memcpy(out, r.bytes.data() + r.pos, n);
        r.pos += n;
        return static_cast<int>(n);
    }
    static void skip(void* user, int n) {
        auto& r = *static_cast<Reader*>(user);
        const std::size_t left = r.bytes.size() - r.pos;
        r.pos += n <= 0 ? 0 : std::min(left, static_cast<std::size_t>(n));
    }
    static int eof(void* user) {
        auto& r = *static_cast<Reader*>(user);
        return r.pos >= r.bytes.size();
    }
};

}  // namespace

std::unique_ptr<Image> decodeImageFile(const char* path) {
    std::vector<unsigned char> bytes;
    if (!path || !readFile(path, bytes) || bytes.empty()) {
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                               &channels)) {
        return nullptr;
    }
    // The decoder's header probe gives a top-down BMP's height as negative.
    if (height < 0 && height > INT_MIN) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<long long>(width) * height > kMaxImagePixels) {
        return nullptr;
    }
    Reader reader{bytes};
    const stbi_io_callbacks io{&Reader::read, &Reader::skip, &Reader::eof};
    auto image = std::make_unique<Image>();
    image->rgb.reset(stbi_load_from_callbacks(&io, &reader, &image->width, &image->height,
                                              &channels, 3));
    if (!image->rgb || reader.ranDry || image->width != width || image->height != height) {
        return nullptr;
    }
    return image;
}

}  // namespace el
