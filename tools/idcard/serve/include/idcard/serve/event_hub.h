// The event stream's fan-out. Cards come in from the detection callback
// (already copied out of the library), are turned into JSON on the hub's own
// thread, and are kept in a short numbered backlog that every listener reads
// at its own pace from its own connection thread. The callback never waits
// for a listener, and no listener waits for another; a listener that falls
// further behind than the backlog is cut off.
#ifndef IDCARD_SERVE_EVENT_HUB_H
#define IDCARD_SERVE_EVENT_HUB_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "idcard/serve/card_capture.h"

namespace idcard::serve {

struct Event {
    std::uint64_t number;
    std::string name;  // "card" or "reader"
    std::string data;  // one line of JSON
};

class EventHub {
public:
    static constexpr int kMaxListeners = 16;
    // Of them, listeners whose request had no Origin (a program, the
    // bridge's own page): fewer, so that any number of those leaves a
    // page of an allowed origin a slot.
    static constexpr int kMaxWithoutOrigin = 4;
    static constexpr std::size_t kBacklog = 32;

    EventHub();
    ~EventHub();
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    // Called after the number of listeners changed (outside the hub's lock).
    void OnListenersChanged(std::function<void()> callback) { m_changed = std::move(callback); }

    // A new listener: its cursor (the number of the next event it gets), or
    // nothing when kMaxListeners are connected (kMaxWithoutOrigin of those
    // without an Origin) or the hub has stopped. Leave says the same as Join.
    std::optional<std::uint64_t> Join(bool withOrigin = true);
    void Leave(bool withOrigin = true);
    int Listeners() const;

    // From the detection callback: never blocks beyond a short lock.
    void PostCard(CardCapture capture);
    void PostReader(std::string json);

    struct Batch {
        std::vector<std::shared_ptr<const Event>> events;
        bool lost = false;   // the listener fell behind the backlog
        bool ended = false;  // the hub is stopping
    };
    // The events after cursor, waiting up to `wait` for the first; moves the
    // cursor past them.
    Batch Wait(std::uint64_t& cursor, std::chrono::milliseconds wait);

    // Wakes every listener with `ended` and stops the encoding thread.
    void Stop();

private:
    void Publish(std::string name, std::string data);  // m_mutex held
    void Encode();

    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::condition_variable m_captured;
    std::deque<std::shared_ptr<const Event>> m_backlog;
    std::deque<CardCapture> m_captures;
    std::uint64_t m_next = 1;
    int m_listeners = 0;
    int m_withoutOrigin = 0;
    bool m_stopping = false;
    std::function<void()> m_changed;
    std::thread m_encoder;
};

}  // namespace idcard::serve

#endif
