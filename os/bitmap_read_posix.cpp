/*
 * Copies a live bitmap's rows and reorders only the copy, so the stored rows keep their order for
 * other readers.
 */
#include "os/bitmap.h"

namespace os {

std::optional<BgrRows> ReadBitmap(Bitmap bitmap, bool bottomUp) {
    const BgrRows* rows = PeekBitmap(bitmap);
    if (!rows) return std::nullopt;
    BgrRows copy = *rows;
    SetRowOrder(copy, bottomUp);
    return copy;
}

}  // namespace os
