#include "reader.h"

#include <atomic>

#include "idcard/diagnosis.h"

namespace idcard::serve {
namespace {

constexpr int kUserData = 0x5E7E;
constexpr auto kRetryPause = std::chrono::seconds(2);

// The reader of the running bridge, for the callback (userData is an int).
std::atomic<Reader*> g_reader{nullptr};
// Counts the cards the callback copied: a read on request that saw it move
// may have had its fields changed under it by the detection thread.
std::atomic<unsigned> g_callbacks{0};

// Why InitIdCard failed, as a code and the tool's sentence.
ReaderState InitFailureState(const LogWatch& log, const SdkProbe& sdk) {
    ReaderState state;
    state.message = InitFailure(log, sdk);
    std::optional<std::string> entry = log.LastError();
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

std::string StateJson(const ReaderState& state) {
    nlohmann::ordered_json json = {{"state", state.state}};
    json["message"] = state.message.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(state.message);
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

Reader::Reader(EventHub& hub, bool fingerprint) : m_hub(hub), m_fingerprint(fingerprint) {}

Reader::~Reader() { Shutdown(); }

bool Reader::Start(std::string& failure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LogWatch log;
    m_sdk = std::make_unique<SdkProbe>();
    m_simulated = m_sdk->Simulated();
    if (InitIdCard() != 0) {
        failure = InitFailure(log, *m_sdk);
        return false;
    }
    m_initialised = true;
    g_reader = this;
    m_retry = std::thread([this] { Retry(); });
    return true;
}

void Reader::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_retry.joinable()) m_retry.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_detecting) StopIdCardDiscern();
    m_detecting = false;
    if (m_initialised) DeinitIdCard();
    m_initialised = false;
    g_reader = nullptr;
}

void RECOGN_CALL Reader::OnCard(int event, int userData) {
    Reader* reader = g_reader;
    if (event != RECOGN_EVENT_CARD_READ || userData != kUserData || !reader) return;
    try {
        reader->m_hub.PostCard(CaptureCard(reader->m_fingerprint, reader->m_simulated));
    } catch (...) {
        // Out of memory: this card is lost, the library's thread is not.
    }
    ++g_callbacks;
}

void Reader::SetState(ReaderState state) {
    if (state.state == m_state.state && state.message == m_state.message) return;
    m_state = std::move(state);
    m_hub.PostReader(StateJson(m_state));
}

bool Reader::Reinitialise() {
    if (m_detecting) StopIdCardDiscern();
    m_detecting = false;
    if (m_initialised) DeinitIdCard();
    m_initialised = false;
    LogWatch log;
    if (InitIdCard() != 0) {
        SetState(InitFailureState(log, *m_sdk));
        m_wake.notify_all();
        return false;
    }
    m_initialised = true;
    SetState(ReaderState{});
    if (m_hub.Listeners() > 0) m_detecting = DiscernIdCard(OnCard, kUserData) == 0;
    if (!m_detecting && m_hub.Listeners() > 0) m_wake.notify_all();
    return true;
}

Reader::ReadResult Reader::ReadNow() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised) return {Outcome::NotReady, "", m_state.message};
    LogWatch log;
    bool renewed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        unsigned before = g_callbacks;
        if (ReadIdCard() == 0) {
            CardCapture capture = CaptureCard(m_fingerprint, m_simulated);
            if (g_callbacks != before) continue;  // another card came meanwhile: read again
            if (capture.card.type == 0) return {Outcome::Failed, "", UnknownCardType(log)};
            return {Outcome::Card, CaptureJson(capture), ""};
        }
        if (renewed) break;
        // -1 is no card, or the card read before still lying on the reader
        // (its placement has been read). A fresh session tells the two apart,
        // as a new process would: it reads whatever card lies there.
        renewed = true;
        if (!Reinitialise()) return {Outcome::NotReady, "", m_state.message};
    }
    return {Outcome::NoCard, "", ReadFailure(log)};
}

void Reader::SyncDetection() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised || m_stopping) return;
    bool wanted = m_hub.Listeners() > 0;
    if (wanted && !m_detecting) {
        m_detecting = DiscernIdCard(OnCard, kUserData) == 0;
        if (!m_detecting) {
            SetState({"detection_failed", "background detection could not be started; retrying."});
            m_wake.notify_all();
        }
    } else if (!wanted && m_detecting) {
        StopIdCardDiscern();
        m_detecting = false;
    }
}

void Reader::Retry() {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto needed = [this] { return !m_initialised || (m_hub.Listeners() > 0 && !m_detecting); };
    while (!m_stopping) {
        m_wake.wait(lock, [&] { return m_stopping || needed(); });
        if (m_stopping) break;
        if (m_wake.wait_for(lock, kRetryPause, [this] { return m_stopping; })) break;
        if (needed()) Reinitialise();
    }
}

void Reader::AddStatus(nlohmann::ordered_json& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::ordered_json reader = {{"state", m_state.state}};
    reader["message"] = m_state.message.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(m_state.message);
    reader["simulated"] = m_simulated;
    status["reader"] = reader;
    if (m_sdk) status["sdk"] = SdkStatusJson(*m_sdk);
    status["detecting"] = m_detecting;
    status["listeners"] = m_hub.Listeners();
}

}  // namespace idcard::serve
