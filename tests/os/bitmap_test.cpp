// Bitmaps made from BGR rows in either order and read back in either order;
// a freed handle is no bitmap any more.
#include <gtest/gtest.h>

#include <optional>

#include "os/bitmap.h"

namespace {

// Two pixels wide, three rows high: each row's pixels carry its number.
os::BgrRows Rows(bool bottomUp) {
    os::BgrRows rows;
    rows.width = 2;
    rows.height = 3;
    rows.stride = os::BgrStride(rows.width);
    rows.bottomUp = bottomUp;
    rows.bytes.assign(static_cast<std::size_t>(rows.stride * rows.height), 0);
    for (int i = 0; i < rows.height; ++i) {
        const int row = bottomUp ? rows.height - 1 - i : i;  // counted from the top
        for (int x = 0; x < rows.width * 3; ++x) {
            rows.bytes[static_cast<std::size_t>(i * rows.stride + x)] = static_cast<unsigned char>(0x40 * (row + 1));
        }
    }
    return rows;
}

}  // namespace

TEST(BitmapTest, RowsComeBackInTheOrderAskedWhicheverOrderMadeThem) {
    EXPECT_EQ(os::BgrStride(2), 8);
    EXPECT_EQ(os::BgrStride(4), 12);
    for (bool madeBottomUp : {false, true}) {
        SCOPED_TRACE(madeBottomUp ? "made bottom-up" : "made top-down");
        os::Bitmap bitmap = os::MakeBitmap(Rows(madeBottomUp));
        ASSERT_NE(bitmap, nullptr);
        for (bool readBottomUp : {false, true}) {
            const std::optional<os::BgrRows> back = os::ReadBitmap(bitmap, readBottomUp);
            ASSERT_TRUE(back);
            const os::BgrRows expected = Rows(readBottomUp);
            EXPECT_EQ(back->width, expected.width);
            EXPECT_EQ(back->height, expected.height);
            EXPECT_EQ(back->stride, expected.stride);
            EXPECT_EQ(back->bottomUp, readBottomUp);
            // Row padding is not the bitmap's: compare the pixels only.
            for (int y = 0; y < expected.height; ++y) {
                for (int x = 0; x < expected.width * 3; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y * expected.stride + x);
                    EXPECT_EQ(back->bytes[at], expected.bytes[at]) << "row " << y << " byte " << x;
                }
            }
        }
        EXPECT_TRUE(os::FreeBitmap(bitmap));
        EXPECT_FALSE(os::ReadBitmap(bitmap, false));
    }
}

TEST(BitmapTest, SetRowOrderTurnsTheRowsOverOnceForEachChange) {
    os::BgrRows rows = Rows(false);
    os::SetRowOrder(rows, false);
    EXPECT_EQ(rows.bytes, Rows(false).bytes);
    os::SetRowOrder(rows, true);
    EXPECT_EQ(rows.bytes, Rows(true).bytes);
    EXPECT_TRUE(rows.bottomUp);
}

#ifndef _WIN32
// The table keeps handles apart and forgets freed ones.
TEST(BitmapTest, TableHandlesAreDistinctAndFreedOnlyOnce) {
    os::Bitmap a = os::MakeBitmap(Rows(false));
    os::Bitmap b = os::MakeBitmap(Rows(false));
    EXPECT_NE(a, b);
    ASSERT_NE(os::PeekBitmap(a), nullptr);
    EXPECT_EQ(os::PeekBitmap(a)->height, 3);
    EXPECT_TRUE(os::FreeBitmap(a));
    EXPECT_FALSE(os::FreeBitmap(a));
    EXPECT_EQ(os::PeekBitmap(a), nullptr);
    EXPECT_NE(os::PeekBitmap(b), nullptr);
    EXPECT_TRUE(os::FreeBitmap(b));
    EXPECT_FALSE(os::FreeBitmap(nullptr));
}
#endif
