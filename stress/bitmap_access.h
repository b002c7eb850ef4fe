// What the host sees of a photo bitmap, and freeing it as the host must:
// GDI on Windows, el's bitmap calls elsewhere.
#ifndef STRESS_BITMAP_ACCESS_H
#define STRESS_BITMAP_ACCESS_H

#include "host_lib.h"

namespace stress {

struct BitmapFacts {
    bool valid = false;
    int width = 0;
    int height = 0;
    unsigned topLeft = 0;  // pixel (0, 0) as 0xRRGGBB
};

class BitmapAccess {
public:
    // el: the el library the staged recogn uses (unused on Windows).
    explicit BitmapAccess(const support::Library& el);
    BitmapFacts Inspect(int bitmap) const;
    bool Free(int bitmap) const;

private:
    using InfoFn = int (*)(int, int*, int*, int*);
    using BitsFn = const unsigned char* (*)(int);
    using DeleteFn = int (*)(int);
    InfoFn m_info = nullptr;
    BitsFn m_bits = nullptr;
    DeleteFn m_delete = nullptr;
};

}  // namespace stress

#endif
