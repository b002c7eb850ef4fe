// Records the detection callbacks of one test and can run an action inside
// them. The callback is a plain C function, so its state is process-wide.
#ifndef TESTS_RECOGN_CALLBACK_RECORDER_H
#define TESTS_RECOGN_CALLBACK_RECORDER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "recogn.h"

class CallbackRecorder {
public:
    using Event = std::pair<int, int>;  // (event, userData)

    static CallbackRecorder& Instance() {
        static CallbackRecorder recorder;
        return recorder;
    }

    static void RECOGN_CALL Callback(int event, int userData) { Instance().OnCallback(event, userData); }

    // Runs inside every later callback, on the detection thread.
    void SetAction(std::function<void()> action) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_action = std::move(action);
    }

    void Reset() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.clear();
        m_action = nullptr;
    }

    std::vector<Event> Events() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

    // Waits until at least n callbacks have ended; false on timeout.
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, timeout, [&] { return m_events.size() >= n; });
    }

private:
    void OnCallback(int event, int userData) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            action = m_action;
        }
        if (action) action();
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_events.emplace_back(event, userData);
        }
        m_cond.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<Event> m_events;
    std::function<void()> m_action;
};

#endif
