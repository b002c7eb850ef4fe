#include "bitmap_access.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace stress {

#ifdef _WIN32

BitmapAccess::BitmapAccess(const support::Library&) {}

BitmapFacts BitmapAccess::Inspect(int bitmap) const {
    BitmapFacts facts;
    HBITMAP handle = reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(bitmap));
    BITMAP info{};
    if (!GetObjectA(handle, sizeof info, &info)) return facts;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return facts;
    HGDIOBJ old = SelectObject(dc, handle);
    COLORREF c = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (c == CLR_INVALID) return facts;
    facts.valid = true;
    facts.width = info.bmWidth;
    facts.height = info.bmHeight;
    facts.topLeft =
        (static_cast<unsigned>(GetRValue(c)) << 16) | (static_cast<unsigned>(GetGValue(c)) << 8) | GetBValue(c);
    return facts;
}

bool BitmapAccess::Free(int bitmap) const {
    return DeleteObject(reinterpret_cast<HBITMAP>(static_cast<std::intptr_t>(bitmap))) != 0;
}

#else

BitmapAccess::BitmapAccess(const support::Library& el)
    : m_info(el.Get<InfoFn>("elBitmapInfo")),
      m_bits(el.Get<BitsFn>("elBitmapBits")),
      m_delete(el.Get<DeleteFn>("elDeleteBitmap")) {}

BitmapFacts BitmapAccess::Inspect(int bitmap) const {
    BitmapFacts facts;
    if (!m_info || !m_bits || m_info(bitmap, &facts.width, &facts.height, nullptr) != 0) return facts;
    const unsigned char* bgr = m_bits(bitmap);
    if (!bgr) return facts;
    facts.valid = true;
    facts.topLeft = (static_cast<unsigned>(bgr[2]) << 16) | (static_cast<unsigned>(bgr[1]) << 8) | bgr[0];
    return facts;
}

bool BitmapAccess::Free(int bitmap) const { return m_delete && m_delete(bitmap) == 0; }

#endif

}  // namespace stress
