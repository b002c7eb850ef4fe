#include "reader.h"

#include <atomic>

#include "idcard/diagnosis.h"

namespace idcard::serve {
namespace {

constexpr int kUserData = 0x5E7E;

// The reader of the running bridge, for the callback (userData is an int).
std::atomic<Reader*> g_reader{nullptr};
// Counts the cards the callback copied: a read on request that saw it move
// may have had its fields changed under it by the detection thread.
std::atomic<unsigned> g_callbacks{0};

std::string StateJson(const ReaderState& state) {
    nlohmann::ordered_json json = {{"state", state.state}};
    json["message"] = state.message.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(state.message);
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

Reader::Reader(EventHub& hub, bool fingerprint) : m_hub(hub), m_fingerprint(fingerprint) {}

Reader::~Reader() { Shutdown(); }

void Reader::Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sdk = std::make_unique<SdkProbe>();
    m_simulated = m_sdk->Simulated();
    // A card the first read of a reopened session found, as detection
    // would have posted it.
    m_health = std::make_unique<ReaderHealth>(*m_sdk, OnCard, kUserData, [this] {
        try {
            m_hub.PostCard(CaptureCard(m_fingerprint, m_simulated));
        } catch (...) {
            // Out of memory: this card is lost, the bridge is not.
        }
    });
    g_reader = this;
    m_health->Open();
    m_reported = m_health->State();
    m_keeper = std::thread([this] { Keep(); });
}

void Reader::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_keeper.joinable()) m_keeper.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_health) m_health->Close();
    g_reader = nullptr;
}

void RECOGN_CALL Reader::OnCard(int event, int userData) {
    Reader* reader = g_reader;
    if (event != RECOGN_EVENT_CARD_READ || userData != kUserData || !reader) return;
    try {
        CardCapture capture = CaptureCard(reader->m_fingerprint, reader->m_simulated);
        reader->m_health->Seen(capture.card);
        reader->m_hub.PostCard(std::move(capture));
    } catch (...) {
        // Out of memory: this card is lost, the library's thread is not.
    }
    ++g_callbacks;
}

void Reader::Report() {
    const ReaderState& state = m_health->State();
    if (state == m_reported) return;
    m_reported = state;
    m_hub.PostReader(StateJson(state));
}

Reader::ReadResult Reader::Read(LogWatch& log) {
    bool renewed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned before = g_callbacks;
        if (ReadIdCard() == 0) {
            CardCapture capture = CaptureCard(m_fingerprint, m_simulated);
            if (g_callbacks != before) continue;  // another card came meanwhile: read again
            m_health->Seen(capture.card);
            if (capture.card.type == 0) return {Outcome::Failed, "", UnknownCardType(log)};
            return {Outcome::Card, CaptureJson(capture), ""};
        }
        if (renewed) break;
        // -1 is no card, or the card read before still lying on the reader
        // (its placement has been read). A fresh session tells the two apart,
        // as a new process would: it reads whatever card lies there. Its
        // detection starts after this read, so that it does not report the
        // card again.
        renewed = true;
        if (!m_health->Reopen(false, false)) return {Outcome::NotReady, "", m_health->State().message};
    }
    return {Outcome::NoCard, "", ReadFailure(log)};
}

Reader::ReadResult Reader::ReadNow() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_health || !m_health->Opened()) return {Outcome::NotReady, "", m_health ? m_health->State().message : ""};
    LogWatch log;
    const bool detecting = m_health->Detecting();
    ReadResult result = Read(log);
    if (detecting && !m_health->Detecting()) m_health->StartDetection();
    Report();
    m_wake.notify_all();
    return result;
}

void Reader::SyncDetection() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_health || !m_health->Opened() || m_stopping) return;
    bool wanted = m_hub.Listeners() > 0;
    if (wanted && !m_health->Detecting()) {
        m_health->StartDetection();
        Report();
    } else if (!wanted && m_health->Detecting()) {
        m_health->StopDetection();
    }
    m_wake.notify_all();
}

void Reader::Keep() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        std::optional<ReaderHealth::Clock::time_point> due = m_health->Due(m_hub.Listeners() > 0);
        if (due) {
            m_wake.wait_until(lock, *due);
        } else {
            m_wake.wait(lock);
        }
        if (m_stopping) break;
        // The listeners may have changed while waiting: Tend decides anew.
        m_health->Tend(m_hub.Listeners() > 0);
        Report();
    }
}

ReaderState Reader::State() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_health ? m_health->State() : ReaderState{};
}

void Reader::AddStatus(nlohmann::ordered_json& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const ReaderState state = m_health ? m_health->State() : ReaderState{};
    nlohmann::ordered_json reader = {{"state", state.state}};
    reader["message"] = state.message.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(state.message);
    reader["simulated"] = m_simulated;
    status["reader"] = reader;
    if (m_sdk) status["sdk"] = SdkStatusJson(*m_sdk);
    status["detecting"] = m_health && m_health->Detecting();
    status["listeners"] = m_hub.Listeners();
}

}  // namespace idcard::serve
