#include "idcard/serve/event_hub.h"

namespace idcard::serve {

EventHub::EventHub() : m_encoder([this] { Encode(); }) {}

EventHub::~EventHub() { Stop(); }

void EventHub::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_published.notify_all();
    m_captured.notify_all();
    if (m_encoder.joinable()) m_encoder.join();
}

std::optional<std::uint64_t> EventHub::Join(bool withOrigin) {
    std::uint64_t cursor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || m_listeners >= kMaxListeners) return std::nullopt;
        if (!withOrigin && m_withoutOrigin >= kMaxWithoutOrigin) return std::nullopt;
        ++m_listeners;
        if (!withOrigin) ++m_withoutOrigin;
        cursor = m_next;
    }
    if (m_changed) m_changed();
    return cursor;
}

void EventHub::Leave(bool withOrigin) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_listeners;
        if (!withOrigin) --m_withoutOrigin;
    }
    if (m_changed) m_changed();
}

int EventHub::Listeners() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners;
}

void EventHub::PostCard(CardCapture capture) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return;
        m_captures.push_back(std::move(capture));
    }
    m_captured.notify_one();
}

void EventHub::PostReader(std::string json) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Publish("reader", std::move(json));
}

void EventHub::Publish(std::string name, std::string data) {
    m_backlog.push_back(std::make_shared<const Event>(Event{m_next++, std::move(name), std::move(data)}));
    if (m_backlog.size() > kBacklog) m_backlog.pop_front();
    m_published.notify_all();
}

void EventHub::Encode() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_captured.wait(lock, [this] { return m_stopping || !m_captures.empty(); });
        if (m_stopping) return;
        CardCapture capture = std::move(m_captures.front());
        m_captures.pop_front();
        lock.unlock();
        std::string json;
        try {
            json = CaptureJson(capture);
        } catch (...) {
            // Out of memory: this card is lost, the stream is not.
        }
        lock.lock();
        if (!json.empty()) Publish("card", std::move(json));
    }
}

EventHub::Batch EventHub::Wait(std::uint64_t& cursor, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_published.wait_for(lock, wait, [&] { return m_stopping || m_next > cursor; });
    Batch batch;
    if (m_stopping) {
        batch.ended = true;
        return batch;
    }
    if (!m_backlog.empty() && m_backlog.front()->number > cursor) {
        batch.lost = true;
        return batch;
    }
    for (const auto& event : m_backlog) {
        if (event->number >= cursor) batch.events.push_back(event);
    }
    cursor = m_next;
    return batch;
}

}  // namespace idcard::serve
