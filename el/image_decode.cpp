#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <stb/stb_image.h>

#include "image.h"
#include "os/file.h"

namespace el {

namespace {

struct FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// A larger file is refused before anything of it is read.
bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    std::unique_ptr<std::FILE, FileClose> file(os::OpenFileForRead(path));
    if (!file) {
        return false;
    }
    const long long size = os::FileSize(file.get());
    if (size < 0 || size > kMaxFileBytes) {
        return false;
    }
    bytes.reserve(static_cast<std::size_t>(size));
    unsigned char chunk[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        if (n == 0) {
            return !std::ferror(file.get());
        }
        if (bytes.size() + n > static_cast<std::size_t>(kMaxFileBytes)) {  // it grew meanwhile
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

// The decoder takes the memory for all pixels before it reads them. An
// uncompressed BMP says how many bytes its pixels take: a file that does
// not hold them is refused before that. (Other BMPs go to the decoder,
// which refuses the kinds it does not read and runs dry on short ones.)
bool BmpHoldsItsPixels(const std::vector<unsigned char>& b) {
    if (b.size() < 30 || b[0] != 'B' || b[1] != 'M') {
        return true;  // not for this check to judge
    }
    const std::uint64_t offset = Le(b, 10, 4);
    const std::uint32_t headerSize = Le(b, 14, 4);
    std::uint64_t width = 0, height = 0, bits = 0;
    if (headerSize == 12) {
        width = Le(b, 18, 2);
        height = Le(b, 20, 2);
        bits = Le(b, 24, 2);
    } else {
        if (b.size() < 34 || Le(b, 30, 4) != 0) {
            return true;  // compressed, or too short for the decoder anyway
        }
        const auto w = static_cast<std::int32_t>(Le(b, 18, 4));
        const auto h = static_cast<std::int32_t>(Le(b, 22, 4));
        if (w <= 0 || h == 0 || h == INT32_MIN || w > kMaxImageSide || std::abs(h) > kMaxImageSide) {
            return true;  // the size check refuses these
        }
        width = static_cast<std::uint64_t>(w);
        height = static_cast<std::uint64_t>(std::abs(h));
        bits = Le(b, 28, 2);
    }
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return b.size() >= offset + stride * height;
}

// Feeds the decoder from memory and notes when it asks for bytes past the
// end. The decoder fills a short BMP with zeros rather than fail;
// a decoder that ran dry means a truncated file.
struct Reader {
    const std::vector<unsigned char>& bytes;
    std::size_t pos = 0;
    bool ranDry = false;

    static int Read(void* user, char* out, int size) {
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
    static void Skip(void* user, int n) {
        auto& r = *static_cast<Reader*>(user);
        const std::size_t left = r.bytes.size() - r.pos;
        r.pos += n <= 0 ? 0 : std::min(left, static_cast<std::size_t>(n));
    }
    static int Eof(void* user) {
        auto& r = *static_cast<Reader*>(user);
        return r.pos >= r.bytes.size();
    }
};

}  // namespace

std::unique_ptr<Image> DecodeImageFile(const char* path) {
    std::vector<unsigned char> bytes;
    if (!path || !ReadFile(path, bytes) || bytes.empty()) {
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
        return nullptr;
    }
    // The decoder's header probe gives a top-down BMP's height as negative.
    if (height < 0 && height > INT_MIN) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide || !BmpHoldsItsPixels(bytes)) {
        return nullptr;
    }
    Reader reader{bytes};
    const stbi_io_callbacks io{&Reader::Read, &Reader::Skip, &Reader::Eof};
    auto image = std::make_unique<Image>();
    image->rgb.reset(stbi_load_from_callbacks(&io, &reader, &image->width, &image->height, &channels, 3));
    if (!image->rgb || reader.ranDry || image->width != width || image->height != height) {
        return nullptr;
    }
    return image;
}

}  // namespace el
