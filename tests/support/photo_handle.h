// A photo handle from GetIdCardPhoto as a host holds it: on Windows a GDI
// bitmap, elsewhere a number that only the el which made it knows.
#ifndef TESTS_SUPPORT_PHOTO_HANDLE_H
#define TESTS_SUPPORT_PHOTO_HANDLE_H

#include <gtest/gtest.h>

#include <cstdint>

#include "library.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace support {

// Size of the bitmap; false when the handle is none.
inline bool PhotoBitmapSize(const Library& el, int bitmap, int& width, int& height) {
#ifdef _WIN32
    (void)el;
    BITMAP info{};
    if (!GetObjectA(reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(bitmap)), sizeof info, &info)) return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
#else
    auto fn = el.Get<int (*)(int, int*, int*, int*)>("elBitmapInfo");
    return fn && fn(bitmap, &width, &height, nullptr) == 0;
#endif
}

inline void FreePhotoBitmap(const Library& el, int bitmap) {
#ifdef _WIN32
    (void)el;
    DeleteObject(reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(bitmap)));
#else
    auto fn = el.Get<int (*)(int)>("elDeleteBitmap");
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn(bitmap), 0);
#endif
}

}  // namespace support

#endif
