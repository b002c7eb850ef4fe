// POSIX only: the bitmaps el keeps itself (el_bitmap.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "el/el_bitmap.h"
#include "image_files.h"
#include "platform_util.h"
#include "stage.h"

namespace {

// Goes through intptr_t because a pointer cannot be cast straight to an int that is narrower than
// it.
int HandleOf(void* bitmap) { return static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap)); }

TEST(BitmapHandlesTest, RowsArePaddedBgrTopRowFirst) {
    support::TempDir dir;
    const Picture odd{5, 3};
    struct Case {
        Picture picture;
        int stride;
    };
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, so the stride is 16.
    for (const Case& c : {Case{kPhoto, 308}, Case{odd, 16}}) {
        SCOPED_TRACE(c.picture.width);
        const std::string path = dir.AnsiFile("p" + std::to_string(c.picture.width) + ".bmp");
        support::WriteFile(support::FromAnsi(path), BmpFile(c.picture));
        void* image = elLoadImage(path.c_str(), 0);
        ASSERT_TRUE(image);
        const int bitmap = HandleOf(elCreateDDB(image, 0));
        // The image goes before the bitmap is read, so the checks below also require the bitmap to
        // hold pixels of its own.
        elReleaseImage(image);
        ASSERT_GT(bitmap, 0);

        int width = 0, height = 0, stride = 0;
        ASSERT_EQ(elBitmapInfo(bitmap, &width, &height, &stride), 0);
        EXPECT_EQ(width, c.picture.width);
        EXPECT_EQ(height, c.picture.height);
        EXPECT_EQ(stride, c.stride);
        // With all outputs null the call still tells whether the handle is live, which the next
        // test relies on.
        EXPECT_EQ(elBitmapInfo(bitmap, nullptr, nullptr, nullptr), 0);
        const unsigned char* bits = elBitmapBits(bitmap);
        ASSERT_TRUE(bits);
        const int x = c.picture.width - 1, y = 1;  // last pixel of the second row
        const Rgb want = c.picture.At(x, y);
        // For the 5-pixel picture this is byte 1 * 16 + 3 * 4 = 28; code that ignored the padding
        // would put the pixel at 27.
        const unsigned char* px = bits + y * stride + 3 * x;
        EXPECT_EQ(px[0], want.b);
        EXPECT_EQ(px[1], want.g);
        EXPECT_EQ(px[2], want.r);
        EXPECT_EQ(elDeleteBitmap(bitmap), 0);
    }
}

// Two bitmaps made from one image must have separate lives. Numbers have to keep rising even after
// a delete, so that a stale handle fails instead of reaching a newer bitmap. The image stays
// loaded until the end because the third bitmap is made from it.
TEST(BitmapHandlesTest, HandlesCountUpAndDieWithDelete) {
    support::TempDir dir;
    const std::string path = dir.AnsiFile("photo.bmp");
    support::WriteFile(support::FromAnsi(path), BmpFile(kPhoto));
    void* image = elLoadImage(path.c_str(), 0);
    ASSERT_TRUE(image);
    const int first = HandleOf(elCreateDDB(image, 0));
    const int second = HandleOf(elCreateDDB(image, 0));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);

    EXPECT_EQ(elDeleteBitmap(first), 0);
    EXPECT_EQ(elDeleteBitmap(first), -1);
    int width = -1;
    EXPECT_EQ(elBitmapInfo(first, &width, nullptr, nullptr), -1);
    EXPECT_EQ(width, -1);  // left alone
    EXPECT_FALSE(elBitmapBits(first));
    EXPECT_EQ(elBitmapInfo(second, nullptr, nullptr, nullptr), 0);  // the other lives on

    const int third = HandleOf(elCreateDDB(image, 0));
    EXPECT_GT(third, second);  // not reusing the freed one
    // Zero, a negative number and one far above the last handle handed out must fail just as a
    // deleted handle does.
    for (int unknown : {0, -1, third + 1000}) {
        EXPECT_EQ(elBitmapInfo(unknown, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(elDeleteBitmap(unknown), -1);
    }
    EXPECT_EQ(elDeleteBitmap(second), 0);
    EXPECT_EQ(elDeleteBitmap(third), 0);
    elReleaseImage(image);
}

}  // namespace
