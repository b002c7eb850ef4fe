// Photo bitmaps as hosts get them: made from 24-bit BGR rows, read back as
// rows, freed.
//
// On Windows a bitmap is a GDI device-dependent bitmap: the system keeps it
// for the whole process, so a handle made in one binary (el.dll) can be
// read and freed by any other (a host, the tool) with the calls below.
// POSIX has no such object: the bitmaps are kept in a table, and since this
// layer is a static library, every binary that links it has a table of its
// own. A handle is then known only to the binary that made it: el makes
// them, so el's table inside libel.so is the one, and hosts (the tool among
// them) reach it through el's exports (el/el_bitmap.h), which el answers
// with PeekBitmap and FreeBitmap here. Only el calls MakeBitmap.
#ifndef OS_BITMAP_H
#define OS_BITMAP_H

#include <optional>
#include <vector>

namespace os {

// Pixels as a 24-bit device-independent bitmap holds them: blue, green,
// red, each row padded to a multiple of 4 bytes.
struct BgrRows {
    int width = 0;
    int height = 0;
    int stride = 0;         // bytes per row
    bool bottomUp = false;  // the bottom row first (a BMP file's order), else the top row
    std::vector<unsigned char> bytes;
};

// The bytes of one row of width pixels.
inline int BgrStride(int width) { return (width * 3 + 3) / 4 * 4; }

// Puts the rows in the order asked (the bottom row first or the top row).
void SetRowOrder(BgrRows& rows, bool bottomUp);

using Bitmap = void*;

// A new bitmap of rows. Windows: compatible with the screen, for the host to
// draw and free with GDI (DeleteObject). POSIX: a small positive number
// (never reused while live) into this binary's table; may throw
// std::bad_alloc. Null when the system refuses.
Bitmap MakeBitmap(BgrRows rows);

// A copy of a bitmap's pixels in the order asked; nothing for a handle that
// is not a bitmap (of this binary's table, on POSIX).
std::optional<BgrRows> ReadBitmap(Bitmap bitmap, bool bottomUp);

// Frees a bitmap; false for a handle that is not one.
bool FreeBitmap(Bitmap bitmap);

// The calls of the binary that made a bitmap which read and free it, where
// the system has no bitmaps of its own (POSIX): el's exports of
// el/el_bitmap.h. Not used on Windows, where GDI reads any bitmap.
struct BitmapCalls {
    int (*info)(int bitmap, int* width, int* height, int* stride) = nullptr;
    const unsigned char* (*bits)(int bitmap) = nullptr;
    int (*free)(int bitmap) = nullptr;
};

// Takes a bitmap handed to this binary as an int (a photo from recogn): a
// copy of its pixels in the order asked, and the handle freed whatever
// came. On Windows ReadBitmap and FreeBitmap; elsewhere through calls, as
// the table holding it is the other binary's. Nothing for 0 or a handle
// that cannot be read.
std::optional<BgrRows> TakeBitmap(int bitmap, bool bottomUp, const BitmapCalls& calls);

#ifndef _WIN32
// The rows of a bitmap of this binary's table, top row first, valid until it
// is freed; null for an unknown handle.
const BgrRows* PeekBitmap(Bitmap bitmap);
#endif

}  // namespace os

#endif
