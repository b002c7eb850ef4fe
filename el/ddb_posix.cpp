// elCreateDDB elsewhere than Windows: el keeps the bitmap itself and hands
// out a small positive handle; hosts read it through el_bitmap.h.
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>

#include "bgr_rows.h"
#include "el/el_bitmap.h"
#include "image_registry.h"

namespace {

class BitmapTable {
public:
    int add(el::BgrRows rows) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Handles count up from 1 and are not reused while live; after
        // INT_MAX they wrap around, skipping those still in use.
        while (live_.count(next_)) {
            advance();
        }
        const int handle = next_;
        advance();
        live_.emplace(handle, std::move(rows));
        return handle;
    }
    bool info(int handle, int* width, int* height, int* stride) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = live_.find(handle);
        if (it == live_.end()) {
            return false;
        }
        if (width) *width = it->second.width;
        if (height) *height = it->second.height;
        if (stride) *stride = it->second.stride;
        return true;
    }
    const unsigned char* bits(int handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second.bytes.data();
    }
    bool remove(int handle) {
        el::BgrRows last;  // freed after the lock is dropped
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = live_.find(handle);
        if (it == live_.end()) {
            return false;
        }
        last = std::move(it->second);
        live_.erase(it);
        return true;
    }

private:
    void advance() { next_ = next_ == INT_MAX ? 1 : next_ + 1; }

    std::mutex mutex_;
    std::map<int, el::BgrRows> live_;  // nodes stay put: bits() pointers stay valid
    int next_ = 1;
};

BitmapTable& table() {
    static BitmapTable t;
    return t;
}

}  // namespace

extern "C" EL_EXPORT void* EL_CALL elCreateDDB(void* image, int /*flags*/) {
    try {
        const auto source = el::findImage(image);
        if (!source) {
            return nullptr;
        }
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(table().add(el::toBgrRows(*source))));
    } catch (...) {
        return nullptr;  // out of memory
    }
}

extern "C" EL_EXPORT int EL_CALL elBitmapInfo(int bitmap, int* width, int* height, int* stride) {
    return table().info(bitmap, width, height, stride) ? 0 : -1;
}

extern "C" EL_EXPORT const unsigned char* EL_CALL elBitmapBits(int bitmap) { return table().bits(bitmap); }

extern "C" EL_EXPORT int EL_CALL elDeleteBitmap(int bitmap) { return table().remove(bitmap) ? 0 : -1; }
