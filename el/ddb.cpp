// elCreateDDB and, where the system has no bitmaps of its own, the calls of
// el_bitmap.h that reach el's bitmaps: on Windows a GDI device-dependent
// bitmap compatible with the screen, which the host draws and frees with
// GDI (DeleteObject); elsewhere el keeps the bitmap itself and hands out a
// small positive handle (os/bitmap.h says why the table stays in el).
#include <cstdint>

#include "bgr_rows.h"
#include "el/el_api.h"
#include "image_registry.h"
#include "os/bitmap.h"

#ifndef _WIN32
#include "el/el_bitmap.h"
#endif

extern "C" EL_EXPORT void* EL_CALL elCreateDDB(void* image, int /*flags*/) {
    try {
        const auto source = el::FindImage(image);
        if (!source) {
            return nullptr;
        }
        return os::MakeBitmap(el::ToBgrRows(*source));
    } catch (...) {
        return nullptr;  // out of memory
    }
}

#ifndef _WIN32

namespace {
os::Bitmap HandleOf(int bitmap) { return reinterpret_cast<os::Bitmap>(static_cast<std::intptr_t>(bitmap)); }
}  // namespace

extern "C" EL_EXPORT int EL_CALL elBitmapInfo(int bitmap, int* width, int* height, int* stride) {
    const os::BgrRows* rows = os::PeekBitmap(HandleOf(bitmap));
    if (!rows) {
        return -1;
    }
    if (width) *width = rows->width;
    if (height) *height = rows->height;
    if (stride) *stride = rows->stride;
    return 0;
}

extern "C" EL_EXPORT const unsigned char* EL_CALL elBitmapBits(int bitmap) {
    const os::BgrRows* rows = os::PeekBitmap(HandleOf(bitmap));
    return rows ? rows->bytes.data() : nullptr;
}

extern "C" EL_EXPORT int EL_CALL elDeleteBitmap(int bitmap) { return os::FreeBitmap(HandleOf(bitmap)) ? 0 : -1; }

#endif
