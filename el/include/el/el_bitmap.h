/* POSIX only: hosts there get a bitmap handle from el rather than from a
 * window system, and reach its pixels through these calls. */
#ifndef EL_BITMAP_H
#define EL_BITMAP_H

#include "el_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of a bitmap made by elCreateDDB: width and height in pixels and the
 * byte length of one row (3 bytes per pixel, rounded up to 4). Any out
 * pointer may be null. 0 on success, -1 for an unknown handle. */
EL_EXPORT int EL_CALL elBitmapInfo(int bitmap, int* width, int* height, int* stride);

/* The pixel rows, top row first, each pixel as blue, green, red; height rows
 * of stride bytes. Valid until elDeleteBitmap. Null for an unknown handle. */
EL_EXPORT const unsigned char* EL_CALL elBitmapBits(int bitmap);

/* Frees a bitmap. 0 on success, -1 for an unknown handle. */
EL_EXPORT int EL_CALL elDeleteBitmap(int bitmap);

#ifdef __cplusplus
}
#endif

#endif
