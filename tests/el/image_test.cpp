// elLoadImage, elCreateDDB, elReleaseImage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_view.h"
#include "image_files.h"
#include "platform_util.h"
#include "recogn/platform/el_api.h"
#include "stage.h"

namespace {

struct ImageRelease {
    void operator()(void* image) const noexcept { elReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<void, ImageRelease>;

class ImageTest : public ::testing::Test {
protected:
    // Writes the bytes to a file of that name and loads it.
    ImagePtr load(const std::string& name, const std::string& bytes) {
        const std::string path = dir.AnsiFile(name);
        support::WriteFile(support::FromAnsi(path), bytes);
        return ImagePtr(elLoadImage(path.c_str(), 0));
    }

    // Makes a bitmap of the image and reads it back; the bitmap is deleted.
    std::optional<BitmapView> bitmapOf(void* image) {
        void* bitmap = elCreateDDB(image, 0);
        if (!bitmap) {
            return std::nullopt;
        }
        auto view = viewBitmap(bitmap);
        EXPECT_TRUE(deleteBitmap(bitmap));
        return view;
    }

    support::TempDir dir;
};

// Counts the pixels that differ from the picture by more than the tolerance.
int differingPixels(const BitmapView& view, const Picture& p, int tolerance) {
    int bad = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb want = p.at(x, y), got = view.at(x, y);
            if (std::abs(want.r - got.r) > tolerance || std::abs(want.g - got.g) > tolerance ||
                std::abs(want.b - got.b) > tolerance) {
                ++bad;
            }
        }
    }
    return bad;
}

TEST_F(ImageTest, PhotoBecomesBitmapOfSameSizeAndColours) {
    struct Case {
        const char* name;
        Picture picture;
        std::string (*file)(const Picture&);
        int tolerance;  // per channel: JPEG is lossy
    };
    const Picture odd{5, 3, std::nullopt};  // 15-byte rows: other padding than the photo's
    const Picture flat{kPhoto.width, kPhoto.height, Rgb{200, 40, 90}};
    const std::vector<Case> cases = {
        {"photo.bmp", kPhoto, bmpFile, 0},
        {"odd.bmp", odd, bmpFile, 0},
        {"photo.png", kPhoto, pngFile, 0},
        {"flat.jpg", flat, jpegFile, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = load(c.name, c.file(c.picture));
        ASSERT_TRUE(image);
        const auto view = bitmapOf(image.get());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->width, c.picture.width);
        EXPECT_EQ(view->height, c.picture.height);
        EXPECT_EQ(differingPixels(*view, c.picture, c.tolerance), 0);
    }
}

TEST_F(ImageTest, TruncatedFilesAreRefused) {
    const std::string bmp = bmpFile(kPhoto);
    const std::string png = pngFile(kPhoto);
    const std::string jpg = jpegFile(kPhoto);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"header-only.bmp", bmp.substr(0, 54)},
        {"half.bmp", bmp.substr(0, bmp.size() / 2)},
        {"last-row-short.bmp", bmp.substr(0, bmp.size() - 100)},  // decoder would pad with black
        {"half.png", png.substr(0, png.size() / 2)},
        {"no-end.png", png.substr(0, png.size() - 12)},
        {"half.jpg", jpg.substr(0, jpg.size() / 2)},
        // The decoder would ask for the chunk's 2 GiB before finding the end.
        {"chunk-past-end.png", png.substr(0, 33) + std::string("\x7F\xFF\xFF\xF0IDAT", 8) + png.substr(41)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(load(c.name, c.bytes));
    }
}

TEST_F(ImageTest, MissingCorruptAndOversizedFilesAreRefused) {
    std::string garbage;
    unsigned seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += static_cast<char>(seed >> 24);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty.bmp", ""},
        {"garbage.bmp", garbage},
        {"bm-garbage.bmp", "BM" + garbage},
        {"text.png", "this is not an image\n"},
        {"huge.bmp", bmpHeader(100000, 100000) + garbage},
        {"too-wide.bmp", bmpHeader(16385, 1) + std::string(16385 * 3 + 1, '\x7f')},
        {"too-many-pixels.bmp", bmpHeader(8193, 8193) + garbage},  // each side fits, area does not
        {"zero-width.bmp", bmpHeader(0, 10) + garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(load(c.name, c.bytes));
    }
    EXPECT_FALSE(elLoadImage(dir.AnsiFile("missing.bmp").c_str(), 0));
    EXPECT_FALSE(elLoadImage(dir.AnsiFile("").c_str(), 0));  // the directory itself
    EXPECT_FALSE(elLoadImage(nullptr, 0));
}

// A DHT segment for DC table 3, which the picture does not use: n codes of
// 15 bits and 255 of 16 bits, with their values.
std::string dhtSegment(int n) {
    const int codes = n + 255;
    const int length = 2 + 17 + codes;
    std::string dht = {'\xFF', '\xC4', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\x03'};
    dht += std::string(14, '\0');
    dht += static_cast<char>(n);
    dht += '\xFF';
    return dht + std::string(static_cast<std::size_t>(codes), '\x01');
}

// The decoder of Debian 12 takes a Huffman table of more than 256 codes and
// writes past it (found by fuzz_image_load). Such a file is refused wherever
// the table comes, before the frame or after the scan; 256 codes still load.
TEST_F(ImageTest, JpegHuffmanTableOfMoreThan256CodesIsRefused) {
    const std::string jpg = jpegFile(Picture{8, 8, Rgb{10, 20, 30}});
    ASSERT_EQ(jpg.substr(0, 2), "\xFF\xD8");
    ASSERT_EQ(jpg.substr(jpg.size() - 2), "\xFF\xD9");
    struct Case {
        const char* name;
        std::size_t at;  // where the segment goes
        int n;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"256-codes-first.jpg", 2, 1, true},
        {"257-codes-first.jpg", 2, 2, false},
        {"256-codes-last.jpg", jpg.size() - 2, 1, true},
        {"257-codes-last.jpg", jpg.size() - 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = jpg;
        bytes.insert(c.at, dhtSegment(c.n));
        EXPECT_EQ(static_cast<bool>(load(c.name, bytes)), c.loads);
    }
}

// The decoder takes a Huffman table that no DHT segment defined from
// uninitialised memory and indexes far out of its tables with it (found by
// fuzz_image_load). A scan may use any table defined before it.
TEST_F(ImageTest, JpegScanWithAnUndefinedHuffmanTableIsRefused) {
    const std::string jpg = jpegFile(Picture{8, 8, Rgb{10, 20, 30}});
    const std::size_t sos = jpg.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    ASSERT_EQ(jpg[sos + 6], '\x00');  // the first component's tables: DC 0, AC 0
    struct Case {
        const char* name;
        char tables;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"tables-1-1.jpg", '\x11', true},
        {"dc-table-2.jpg", '\x20', false},
        {"ac-table-3.jpg", '\x03', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = jpg;
        bytes[sos + 6] = c.tables;
        EXPECT_EQ(static_cast<bool>(load(c.name, bytes)), c.loads);
    }

    // A progressive 8x8 grey picture of one DC scan: that scan names an AC
    // table it does not decode with, which need not exist.
    auto segment = [](char marker, const std::string& body) {
        const std::size_t length = body.size() + 2;
        return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length)} + body;
    };
    const std::string start = std::string("\xFF\xD8", 2) + segment('\xDB', std::string(1, '\0') + std::string(64, '\x01')) +
                              segment('\xC2', std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9)) +
                              segment('\xC4', std::string("\x00\x01", 2) + std::string(15, '\0') + std::string(1, '\0'));
    const std::string end("\x7F\xFF\xD9", 3);  // one block: DC difference 0
    EXPECT_TRUE(load("progressive-dc.jpg", start + segment('\xDA', std::string("\x01\x01\x01\x00\x00\x00", 6)) + end));
    EXPECT_FALSE(load("progressive-dc-1.jpg", start + segment('\xDA', std::string("\x01\x01\x11\x00\x00\x00", 6)) + end));
}

// The decoder's format probe reads through fill bytes before the
// start-of-image marker; past its first 128-byte buffer it can no longer go
// back, and would decode another stream than the file (found by
// fuzz_image_load, with stale bytes making a Huffman table too large).
TEST_F(ImageTest, JpegStartPastTheFirst128BytesIsRefused) {
    const std::string jpg = jpegFile(Picture{8, 8, Rgb{10, 20, 30}});
    EXPECT_TRUE(load("start-at-127.jpg", std::string(126, '\xFF') + jpg));  // D8 is byte 127
    EXPECT_FALSE(load("start-at-131.jpg", std::string(130, '\xFF') + jpg));
}

// An empty data chunk is allowed, and the decoder copies its zero bytes to a
// buffer it has not made yet (found by fuzz_image_load; the sanitizer builds
// let that pass).
TEST_F(ImageTest, PngWithAnEmptyDataChunkLoads) {
    const std::string png = pngFile(kPhoto);
    ASSERT_EQ(png.substr(37, 4), "IDAT");
    const std::string emptyIdat("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12);
    ImagePtr image = load("empty-idat.png", png.substr(0, 33) + emptyIdat + png.substr(33));
    ASSERT_TRUE(image);
    const auto view = bitmapOf(image.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(differingPixels(*view, kPhoto, 0), 0);
}

TEST_F(ImageTest, TopDownBmpKeepsRowOrder) {
    // A negative height stores the top row first.
    std::string bmp = bmpHeader(kPhoto.width, -kPhoto.height);
    const std::string bottomUp = bmpFile(kPhoto);
    const std::size_t stride = (kPhoto.width * 3 + 3) & ~3u;
    for (int y = 0; y < kPhoto.height; ++y) {
        bmp += bottomUp.substr(54 + (kPhoto.height - 1 - y) * stride, stride);
    }
    ImagePtr image = load("top-down.bmp", bmp);
    ASSERT_TRUE(image);
    const auto view = bitmapOf(image.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(differingPixels(*view, kPhoto, 0), 0);
}

TEST_F(ImageTest, AnsiPathIsOpened) {
    // GBK bytes; 0x95 0x5C ends in the byte of '\'.
    ImagePtr image = load("\xD5\xD5\xC6\xAC\x95\x5C.bmp", bmpFile(kPhoto));
    ASSERT_TRUE(image);
    const auto view = bitmapOf(image.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width, kPhoto.width);
}

TEST_F(ImageTest, NullReleasedAndForeignImagesAreRefused) {
    EXPECT_FALSE(elCreateDDB(nullptr, 0));
    elReleaseImage(nullptr);

    int notAnImage = 0;
    EXPECT_FALSE(elCreateDDB(&notAnImage, 0));
    elReleaseImage(&notAnImage);

    const std::string path = dir.AnsiFile("photo.bmp");
    support::WriteFile(support::FromAnsi(path), bmpFile(kPhoto));
    void* image = elLoadImage(path.c_str(), 0);
    ASSERT_TRUE(image);
    void* bitmap = elCreateDDB(image, 0);
    ASSERT_TRUE(bitmap);
    elReleaseImage(image);
    EXPECT_FALSE(elCreateDDB(image, 0));
    elReleaseImage(image);  // twice: ignored

    // The bitmap does not depend on the image it came from.
    const auto view = viewBitmap(bitmap);
    ASSERT_TRUE(view);
    EXPECT_EQ(differingPixels(*view, kPhoto, 0), 0);
    EXPECT_TRUE(deleteBitmap(bitmap));
}

}  // namespace
