#include "bitmap_access.h"

#include <cstdint>

#include "os/bitmap.h"

namespace stress {

#ifdef _WIN32

BitmapAccess::BitmapAccess(const support::Library&) {}

namespace {
os::Bitmap Handle(int bitmap) { return reinterpret_cast<os::Bitmap>(static_cast<std::intptr_t>(bitmap)); }
}  // namespace

BitmapFacts BitmapAccess::Inspect(int bitmap) const {
    BitmapFacts facts;
    const std::optional<os::BgrRows> rows = os::ReadBitmap(Handle(bitmap), false);
    if (!rows) return facts;
    facts.valid = true;
    facts.width = rows->width;
    facts.height = rows->height;
    const unsigned char* bgr = rows->bytes.data();
    facts.topLeft = (static_cast<unsigned>(bgr[2]) << 16) | (static_cast<unsigned>(bgr[1]) << 8) | bgr[0];
    return facts;
}

bool BitmapAccess::Free(int bitmap) const { return os::FreeBitmap(Handle(bitmap)); }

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
