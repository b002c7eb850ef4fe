// The library as the bridge drives it: initialised for the bridge's whole
// life, reads on request, detection while anyone listens, and a reader that
// fails later retried in the background. Every lifecycle call and every
// read runs under one lock, so that InitIdCard and DeinitIdCard never meet
// another call; the detection callback takes no lock of the bridge's.
#ifndef IDCARD_SERVE_READER_H
#define IDCARD_SERVE_READER_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "recogn.h"

#include "idcard/sdk_probe.h"
#include "idcard/serve/event_hub.h"

namespace idcard::serve {

// What the status endpoint and the reader events say about the reader.
struct ReaderState {
    std::string state = "ready";  // ready, port_not_opened, sdk_missing, sdk_unusable, not_initialised
    std::string message;          // one sentence; empty when ready
};

class Reader {
public:
    Reader(EventHub& hub, bool fingerprint);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // InitIdCard; false with the tool's sentence when it fails.
    bool Start(std::string& failure);
    // Stops detection and the retries, then deinitialises.
    void Shutdown();

    enum class Outcome { Card, NoCard, NotReady, Failed };
    struct ReadResult {
        Outcome outcome;
        std::string json;     // the card, for Card
        std::string message;  // a sentence otherwise
    };
    ReadResult ReadNow();

    // Detection on while at least one listener is connected, off otherwise.
    void SyncDetection();

    // "reader" (state, message, simulated), "sdk", "detecting", "listeners".
    void AddStatus(nlohmann::ordered_json& status);

private:
    static void RECOGN_CALL OnCard(int event, int userData);
    bool Reinitialise();               // m_mutex held
    void SetState(ReaderState state);  // m_mutex held
    void Retry();

    EventHub& m_hub;
    std::unique_ptr<SdkProbe> m_sdk;  // made before InitIdCard, held while serving
    bool m_simulated = false;
    const bool m_fingerprint;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_initialised = false;
    bool m_detecting = false;
    bool m_stopping = false;
    ReaderState m_state;
    std::thread m_retry;
};

}  // namespace idcard::serve

#endif
