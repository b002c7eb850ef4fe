// The cut-short pause of the detection thread, shared by both sides.
#include "os.h"

#include <chrono>

namespace os {

void StopSignal::Set() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_set = true;
    }
    m_cond.notify_all();
}

void StopSignal::Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_set = false;
}

bool StopSignal::WaitFor(unsigned ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_set; });
}

}  // namespace os
