#include <climits>
#include <cstdint>
#include <map>
#include <mutex>

#include "bitmap_table.h"
#include "os/bitmap.h"

namespace os {

namespace {

int Number(Bitmap bitmap) {
    const std::intptr_t n = reinterpret_cast<std::intptr_t>(bitmap);
    return n > 0 && n <= INT_MAX ? static_cast<int>(n) : 0;
}

}  // namespace

BitmapTable& BitmapTable::Instance() {
    static BitmapTable table;
    return table;
}

int BitmapTable::Add(BgrRows rows) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles count up from 1 and are not reused while live; after INT_MAX
    // they wrap around, skipping those still in use.
    while (m_live.count(m_next)) {
        Advance();
    }
    const int handle = m_next;
    Advance();
    m_live.emplace(handle, std::move(rows));
    return handle;
}

const BgrRows* BitmapTable::Find(int handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_live.find(handle);
    return it == m_live.end() ? nullptr : &it->second;
}

bool BitmapTable::Remove(int handle) {
    BgrRows last;  // freed after the lock is dropped
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_live.find(handle);
    if (it == m_live.end()) {
        return false;
    }
    last = std::move(it->second);
    m_live.erase(it);
    return true;
}

Bitmap MakeBitmap(BgrRows rows) {
    SetRowOrder(rows, false);  // kept top row first, as el_bitmap.h hands them out
    return reinterpret_cast<Bitmap>(static_cast<std::intptr_t>(BitmapTable::Instance().Add(std::move(rows))));
}

bool FreeBitmap(Bitmap bitmap) { return BitmapTable::Instance().Remove(Number(bitmap)); }

const BgrRows* PeekBitmap(Bitmap bitmap) { return BitmapTable::Instance().Find(Number(bitmap)); }

}  // namespace os
