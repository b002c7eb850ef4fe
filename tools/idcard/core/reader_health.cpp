/*
 * Recovers a card reader session by deadlines: Due works out the next moment from one of two
 * clocks, and Tend acts once it has passed. m_lastTry times retries after an opening or a start of
 * detection that failed, m_lastActivity times quiet detection. The mutex guards only the last card
 * and m_lastActivity, which Seen writes from the detection thread, and is not held across library
 * calls or newCard. The other members are unguarded and rely on the owner making one call at a
 * time.
 */
#include "idcard/reader_health.h"

#include "idcard/diagnosis.h"
#include "idcard/sdk_probe.h"

namespace idcard {
namespace {

bool SameCard(const Card& a, const Card& b) { return a.type == b.type && a.fields == b.fields; }

}  // namespace

ReaderState InitFailureState(const LogWatch& log, const SdkProbe& sdk) {
    ReaderState state;
    state.message = InitFailure(log, sdk);
    std::optional<std::string> entry = log.LastError();
    // The SDK file is judged before the log entry, so port_not_opened is reported only for an SDK
    // that is present and could be bound.
    if (!sdk.Present()) {
        state.state = "sdk_missing";
    } else if (SdkFailure(sdk)) {
        state.state = "sdk_unusable";
    } else if (entry && entry->find("InitCommExt failed") != std::string::npos) {
        state.state = "port_not_opened";
    } else {
        state.state = "not_initialised";
    }
    return state;
}

ReaderHealth::ReaderHealth(const SdkProbe& sdk, IdCardDetectCallback callback, int userData,
                           std::function<void()> newCard, Timing timing)
    : m_sdk(sdk), m_callback(callback), m_userData(userData), m_newCard(std::move(newCard)), m_timing(timing) {}

ReaderHealth::~ReaderHealth() { Close(); }

bool ReaderHealth::Open() {
    if (m_opened) return true;
    // Taken before InitIdCard, so the pause includes the attempt: with 2 s, one that fails after
    // 0.5 s is repeated 1.5 s later.
    m_lastTry = Clock::now();
    LogWatch log;
    if (InitIdCard() != 0) {
        m_state = InitFailureState(log, m_sdk);
        // The reader gone, a card lying on it when it is back is news.
        std::lock_guard<std::mutex> lock(m_seenMutex);
        m_lastCard.reset();
        return false;
    }
    m_opened = true;
    m_state = ReaderState{};
    return true;
}

void ReaderHealth::Close() {
    StopDetection();
    if (m_opened) DeinitIdCard();
    m_opened = false;
}

bool ReaderHealth::StartDetection() {
    if (!m_opened || m_detecting) return m_detecting;
    m_detecting = DiscernIdCard(m_callback, m_userData) == 0;
    if (!m_detecting) {
        m_lastTry = Clock::now();
        m_state = {"detection_failed", "background detection could not be started; retrying."};
        return false;
    }
    if (m_state.state == "detection_failed") m_state = ReaderState{};
    std::lock_guard<std::mutex> lock(m_seenMutex);
    m_lastActivity = Clock::now();
    return true;
}

void ReaderHealth::StopDetection() {
    if (m_detecting) StopIdCardDiscern();
    m_detecting = false;
}

void ReaderHealth::ReadFirst() {
    if (ReadIdCard() != 0) return;
    Card card = QueryCard();
    bool fresh;
    {
        std::lock_guard<std::mutex> lock(m_seenMutex);
        fresh = !m_lastCard || !SameCard(*m_lastCard, card);
        m_lastCard = card;
        m_lastActivity = Clock::now();
    }
    // Called with the mutex released, so newCard may itself call Seen, which locks it.
    if (fresh && m_newCard) m_newCard();
}

bool ReaderHealth::Reopen(bool detect, bool read) {
    Close();
    if (!Open()) return false;
    if (read) ReadFirst();
    if (detect) StartDetection();
    std::lock_guard<std::mutex> lock(m_seenMutex);
    // Restarts the quiet period even when no card was read; otherwise the old time would make Tend
    // reopen again at once.
    m_lastActivity = Clock::now();
    return true;
}

void ReaderHealth::Seen(const Card& card) {
    std::lock_guard<std::mutex> lock(m_seenMutex);
    m_lastCard = card;
    m_lastActivity = Clock::now();
}

std::optional<ReaderHealth::Clock::time_point> ReaderHealth::Due(bool detect) const {
    if (!m_opened || (detect && !m_detecting)) return m_lastTry + m_timing.retryPause;
    if (!m_detecting) return std::nullopt;
    std::lock_guard<std::mutex> lock(m_seenMutex);
    return m_lastActivity + m_timing.quiet;
}

bool ReaderHealth::Tend(bool detect) {
    std::optional<Clock::time_point> due = Due(detect);
    if (!due || Clock::now() < *due) return false;
    const ReaderState before = m_state;
    if (!m_opened) {
        if (Open() && detect) {
            ReadFirst();
            StartDetection();
        }
    } else {
        // Quiet detection, or detection that did not start: a fresh session.
        Reopen(detect, detect);
    }
    // Compared across the whole attempt, so a retry failing with the same state and message counts
    // as no change.
    return !(m_state == before);
}

}  // namespace idcard
