// elLoadImage, elCreateDDB, elReleaseImage.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_view.h"
#include "image_files.h"
#include "platform_util.h"
#include "el/el_api.h"
#include "stage.h"

namespace {

struct ImageRelease {
    void operator()(void* image) const noexcept { elReleaseImage(image); }
};
using ImagePtr = std::unique_ptr<void, ImageRelease>;

class ImageTest : public ::testing::Test {
protected:
    // Writes the bytes to a file of that name and loads it.
    ImagePtr Load(const std::string& name, const std::string& bytes) {
        const std::string path = dir.AnsiFile(name);
        support::WriteFile(support::FromAnsi(path), bytes);
        return ImagePtr(elLoadImage(path.c_str(), 0));
    }

    // Makes a bitmap of the image and reads it back; the bitmap is deleted.
    std::optional<BitmapView> BitmapOf(void* image) {
        void* bitmap = elCreateDDB(image, 0);
        if (!bitmap) {
            return std::nullopt;
        }
        auto view = ViewBitmap(bitmap);
        EXPECT_TRUE(DeleteBitmap(bitmap));
        return view;
    }

    support::TempDir dir;
};

// Counts the pixels that differ from the picture.
int DifferingPixels(const BitmapView& view, const Picture& p) {
    int bad = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!(p.At(x, y) == view.At(x, y))) {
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
    };
    const Picture odd{5, 3};  // 15-byte rows: other padding than the photo's
    const std::vector<Case> cases = {
        {"photo.bmp", kPhoto},
        {"odd.bmp", odd},
        {"widest.bmp", Picture{4096, 2}},
        {"just-under-4-mib.bmp", Picture{1024, 1365}},  // 54 + 4193280 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr image = Load(c.name, BmpFile(c.picture));
        ASSERT_TRUE(image);
        const auto view = BitmapOf(image.get());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->width, c.picture.width);
        EXPECT_EQ(view->height, c.picture.height);
        EXPECT_EQ(DifferingPixels(*view, c.picture), 0);
    }
}

TEST_F(ImageTest, TruncatedFilesAreRefused) {
    const std::string bmp = BmpFile(kPhoto);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"header-only.bmp", bmp.substr(0, 54)},
        {"half.bmp", bmp.substr(0, bmp.size() / 2)},
        {"last-row-short.bmp", bmp.substr(0, bmp.size() - 100)},  // decoder would pad with black
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.name, c.bytes));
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
        {"text.bmp", "this is not an image\n"},
        // Only BMP is read: well-formed files of other formats are refused.
        {"photo.png", PngFile(kPhoto)},
        {"photo.jpg", JpegFile(kPhoto)},
        {"huge.bmp", BmpHeader(100000, 100000) + garbage},
        {"too-wide.bmp", BmpHeader(4097, 1) + std::string(4097 * 3 + 1, '\x7f')},
        {"too-tall.bmp", BmpHeader(1, -4097) + std::string(4097 * 4, '\x7f')},
        {"over-4-mib.bmp", BmpFile(Picture{1024, 1366})},  // 54 + 4196352 bytes, sides fit
        {"no-pixels-for-4096-square.bmp", BmpHeader(4096, 4096) + garbage},
        {"zero-width.bmp", BmpHeader(0, 10) + garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.name, c.bytes));
    }
    // A file far larger than any photo is refused by its size, before a
    // byte of it is read: a 1 GiB file that takes no disk space.
    const std::string sparse = dir.AnsiFile("sparse.bmp");
    support::WriteFile(support::FromAnsi(sparse), BmpHeader(4096, 4096));
    std::filesystem::resize_file(std::filesystem::u8path(support::FromAnsi(sparse)), 1ull << 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(elLoadImage(sparse.c_str(), 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << "it was read";

    EXPECT_FALSE(elLoadImage(dir.AnsiFile("missing.bmp").c_str(), 0));
    EXPECT_FALSE(elLoadImage(dir.AnsiFile("").c_str(), 0));  // the directory itself
    EXPECT_FALSE(elLoadImage(nullptr, 0));
}

TEST_F(ImageTest, TopDownBmpKeepsRowOrder) {
    // A negative height stores the top row first.
    std::string bmp = BmpHeader(kPhoto.width, -kPhoto.height);
    const std::string bottomUp = BmpFile(kPhoto);
    const std::size_t stride = (kPhoto.width * 3 + 3) & ~3u;
    for (int y = 0; y < kPhoto.height; ++y) {
        bmp += bottomUp.substr(54 + (kPhoto.height - 1 - y) * stride, stride);
    }
    ImagePtr image = Load("top-down.bmp", bmp);
    ASSERT_TRUE(image);
    const auto view = BitmapOf(image.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(DifferingPixels(*view, kPhoto), 0);
}

TEST_F(ImageTest, AnsiPathIsOpened) {
    // GBK bytes; 0x95 0x5C ends in the byte of '\'.
    ImagePtr image = Load("\xD5\xD5\xC6\xAC\x95\x5C.bmp", BmpFile(kPhoto));
    ASSERT_TRUE(image);
    const auto view = BitmapOf(image.get());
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
    support::WriteFile(support::FromAnsi(path), BmpFile(kPhoto));
    void* image = elLoadImage(path.c_str(), 0);
    ASSERT_TRUE(image);
    void* bitmap = elCreateDDB(image, 0);
    ASSERT_TRUE(bitmap);
    elReleaseImage(image);
    EXPECT_FALSE(elCreateDDB(image, 0));
    elReleaseImage(image);  // twice: ignored

    // The bitmap does not depend on the image it came from.
    const auto view = ViewBitmap(bitmap);
    ASSERT_TRUE(view);
    EXPECT_EQ(DifferingPixels(*view, kPhoto), 0);
    EXPECT_TRUE(DeleteBitmap(bitmap));
}

}  // namespace
