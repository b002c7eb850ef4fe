// Bitmaps made from BGR rows in either order and read back in either order;
// a freed handle is no bitmap any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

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

#ifdef _WIN32
// A photo handle is a GDI bitmap any binary reads: taken, it is read
// bottom row first and freed.
TEST(BitmapTest, TakeReadsAPhotoHandleAndFreesIt) {
    os::Bitmap made = os::MakeBitmap(Rows(false));
    ASSERT_NE(made, nullptr);
    const int handle = static_cast<int>(reinterpret_cast<std::intptr_t>(made));
    const std::optional<os::BgrRows> taken = os::TakeBitmap(handle, true, os::BitmapCalls{});
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->bytes, Rows(true).bytes);
    EXPECT_FALSE(os::FreeBitmap(made));
    EXPECT_EQ(os::TakeBitmap(0, true, os::BitmapCalls{}), std::nullopt);
}
#else
namespace {
// Stands in for el's exports: one bitmap (handle 7) of the rows above, top
// row first, with a stride wider than the rows need; counts the frees.
struct FakeEl {
    static inline os::BgrRows rows;
    static inline int stride = 0;
    static inline std::vector<unsigned char> wide;
    static inline int frees = 0;
    static inline bool noBits = false;
    static int Info(int bitmap, int* width, int* height, int* s) {
        if (bitmap != 7) return -1;
        *width = rows.width;
        *height = rows.height;
        *s = stride;
        return 0;
    }
    static const unsigned char* Bits(int bitmap) { return bitmap == 7 && !noBits ? wide.data() : nullptr; }
    static int Free(int) { return ++frees, 0; }
    static void Reset(int withStride) {
        rows = Rows(false);
        stride = withStride;
        wide.assign(static_cast<std::size_t>(stride * rows.height), 0xEE);
        for (int y = 0; y < rows.height; ++y) {
            std::copy_n(rows.bytes.begin() + y * rows.stride, rows.width * 3, wide.begin() + y * stride);
        }
        frees = 0;
        noBits = false;
    }
};
constexpr os::BitmapCalls kFakeEl{FakeEl::Info, FakeEl::Bits, FakeEl::Free};
}  // namespace

// The other binary's rows are repacked to the layer's stride, put in the
// order asked, and the handle freed on every path once it was given.
TEST(BitmapTest, TakeCopiesAnotherBinarysBitmapAndFreesIt) {
    FakeEl::Reset(os::BgrStride(2) + 8);
    std::optional<os::BgrRows> taken = os::TakeBitmap(7, true, kFakeEl);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->stride, os::BgrStride(2));
    EXPECT_TRUE(taken->bottomUp);
    EXPECT_EQ(taken->bytes, Rows(true).bytes);
    EXPECT_EQ(FakeEl::frees, 1);

    struct Case {
        const char* name;
        int handle;
        int stride;
        bool noBits;
        int frees;
    };
    const Case failures[] = {
        {"no photo", 0, os::BgrStride(2), false, 0},
        {"unknown handle", 8, os::BgrStride(2), false, 1},
        {"rows shorter than the pixels", 7, 5, false, 1},
        {"no pixels", 7, os::BgrStride(2), true, 1},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        FakeEl::Reset(c.stride);
        FakeEl::noBits = c.noBits;
        EXPECT_EQ(os::TakeBitmap(c.handle, true, kFakeEl), std::nullopt);
        EXPECT_EQ(FakeEl::frees, c.frees);
    }
}
#endif
