#include "image_registry.h"

#include <mutex>
#include <unordered_map>

namespace el {

namespace {

class Registry {
public:
    void* add(std::shared_ptr<const Image> image) {
        void* name = const_cast<Image*>(image.get());
        std::lock_guard<std::mutex> lock(mutex_);
        live_.emplace(name, std::move(image));
        return name;
    }
    std::shared_ptr<const Image> find(const void* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = live_.find(name);
        return it == live_.end() ? nullptr : it->second;
    }
    void remove(const void* name) {
        std::shared_ptr<const Image> last;  // freed after the lock is dropped
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = live_.find(name);
        if (it != live_.end()) {
            last = std::move(it->second);
            live_.erase(it);
        }
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void*, std::shared_ptr<const Image>> live_;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void* registerImage(std::unique_ptr<Image> image) { return image ? registry().add(std::move(image)) : nullptr; }

std::shared_ptr<const Image> findImage(const void* name) { return name ? registry().find(name) : nullptr; }

void releaseImage(const void* name) {
    if (name) {
        registry().remove(name);
    }
}

}  // namespace el
