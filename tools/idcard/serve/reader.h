// The library as the bridge drives it: opened for the bridge's whole life
// (or tried every 2 s until it opens), reads on request, detection while
// anyone listens, and a reader that goes away noticed and tried again
// (idcard/reader_health.h). Every lifecycle call and every read runs under
// one lock, so that InitIdCard and DeinitIdCard never meet another call;
// the detection callback takes no lock of the bridge's.
#ifndef IDCARD_SERVE_READER_H
#define IDCARD_SERVE_READER_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "recogn.h"

#include "idcard/reader_health.h"
#include "idcard/sdk_probe.h"
#include "idcard/serve/event_hub.h"

namespace idcard::serve {

class Reader {
public:
    Reader(EventHub& hub, bool fingerprint);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // InitIdCard, and the thread that keeps the reader: the bridge serves
    // whether or not the reader opens now (its state says why not).
    void Start();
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

    ReaderState State();

    // "reader" (state, message, simulated), "sdk", "detecting", "listeners".
    void AddStatus(nlohmann::ordered_json& status);

private:
    static void RECOGN_CALL OnCard(int event, int userData);
    ReadResult Read(LogWatch& log);  // m_mutex held
    void Report();                   // m_mutex held: an event when the state changed
    void Keep();

    EventHub& m_hub;
    std::unique_ptr<SdkProbe> m_sdk;  // made before InitIdCard, held while serving
    std::unique_ptr<ReaderHealth> m_health;
    bool m_simulated = false;
    const bool m_fingerprint;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    ReaderState m_reported;  // the state the last reader event told
    std::thread m_keeper;
};

}  // namespace idcard::serve

#endif
