// The table that keeps a binary's bitmaps where the system has none (see
// os/bitmap.h): one per binary that links the layer.
#ifndef OS_BITMAP_TABLE_H
#define OS_BITMAP_TABLE_H

#include <climits>
#include <map>
#include <mutex>

#include "os/bitmap.h"

namespace os {

class BitmapTable {
public:
    static BitmapTable& Instance();
    int Add(BgrRows rows);
    const BgrRows* Find(int handle);  // stays valid until Remove
    bool Remove(int handle);

private:
    void Advance() { m_next = m_next == INT_MAX ? 1 : m_next + 1; }

    std::mutex m_mutex;
    std::map<int, BgrRows> m_live;  // nodes stay put: Find's pointers stay valid
    int m_next = 1;
};

}  // namespace os

#endif
