#include "image_registry.h"

#include <mutex>
#include <unordered_map>

namespace el {

namespace {

class Registry {
public:
    void* Add(std::shared_ptr<const Image> image) {
        void* name = const_cast<Image*>(image.get());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_live.emplace(name, std::move(image));
        return name;
    }
    std::shared_ptr<const Image> Find(const void* name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_live.find(name);
        return it == m_live.end() ? nullptr : it->second;
    }
    void Remove(const void* name) {
        std::shared_ptr<const Image> last;  // freed after the lock is dropped
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_live.find(name);
        if (it != m_live.end()) {
            last = std::move(it->second);
            m_live.erase(it);
        }
    }

private:
    std::mutex m_mutex;
    std::unordered_map<const void*, std::shared_ptr<const Image>> m_live;
};

Registry& Images() {
    static Registry r;
    return r;
}

}  // namespace

void* RegisterImage(std::unique_ptr<Image> image) { return image ? Images().Add(std::move(image)) : nullptr; }

std::shared_ptr<const Image> FindImage(const void* name) { return name ? Images().Find(name) : nullptr; }

void ReleaseImage(const void* name) {
    if (name) {
        Images().Remove(name);
    }
}

}  // namespace el
