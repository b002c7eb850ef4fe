// Photo bitmaps on POSIX: el keeps them and hands out their rows, top row
// first (el/el_bitmap.h).
#include <cstring>

#include "idcard/system/bitmap.h"
#include "el/el_bitmap.h"

namespace idcard {
namespace {
// Frees the handle on every path.
struct ElBitmap {
    int handle;
    ~ElBitmap() { elDeleteBitmap(handle); }
};
}  // namespace

std::optional<Bitmap24> TakePhotoBitmap(int handle) {
    if (handle == 0) return std::nullopt;
    ElBitmap owner{handle};
    Bitmap24 bitmap;
    int stride = 0;
    if (elBitmapInfo(handle, &bitmap.width, &bitmap.height, &stride) != 0 || bitmap.width <= 0 || bitmap.height <= 0 ||
        static_cast<std::size_t>(stride) < bitmap.Stride()) {
        return std::nullopt;
    }
    const unsigned char* top = elBitmapBits(handle);
    if (!top) return std::nullopt;
    const std::size_t rowBytes = bitmap.Stride();
    bitmap.rows.assign(rowBytes * static_cast<std::size_t>(bitmap.height), 0);
    for (int y = 0; y < bitmap.height; ++y) {
        const unsigned char* from = top + static_cast<std::size_t>(bitmap.height - 1 - y) * stride;
        std::memcpy(&bitmap.rows[static_cast<std::size_t>(y) * rowBytes], from,
                    static_cast<std::size_t>(bitmap.width) * 3);
    }
    return bitmap;
}

}  // namespace idcard
