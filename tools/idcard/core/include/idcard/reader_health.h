// Background detection on a reader that may go away. The eight exports
// cannot tell an unplugged reader from an empty one: detection just finds
// no card. Opening the port can tell, so when detection has found no card
// for a while, the reader is closed and opened again (detection stopped,
// DeinitIdCard, InitIdCard, detection started again). A reader that does
// not open is gone: it is tried again every 2 s until it opens. The first
// read of a reopened session is done here before detection starts again,
// so that a card laid meanwhile comes at once and the card already reported
// is not reported twice (a fresh session would read it again).
//
// Used by idcard watch and idcard serve. Every call but Seen runs on one
// thread at a time (the owner's lock or its only thread); Seen is for the
// detection callback.
#ifndef IDCARD_READER_HEALTH_H
#define IDCARD_READER_HEALTH_H

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "recogn.h"

#include "idcard/card.h"

namespace idcard {

class LogWatch;
class SdkProbe;

// What the tool says about the reader.
struct ReaderState {
    std::string state = "ready";  // ready, port_not_opened, sdk_missing, sdk_unusable, not_initialised
    std::string message;          // the tool's sentence; empty when ready
    bool Ready() const { return state == "ready"; }
    bool operator==(const ReaderState& other) const { return state == other.state && message == other.message; }
};

// Why InitIdCard failed, as a state and the tool's sentence.
ReaderState InitFailureState(const LogWatch& log, const SdkProbe& sdk);

struct ReaderTiming {
    // Detection that found no card for this long has its reader reopened:
    // a reader gone is noticed within this and one reopening.
    std::chrono::steady_clock::duration quiet = std::chrono::seconds(5);
    // A reader that does not open is tried again this often.
    std::chrono::steady_clock::duration retryPause = std::chrono::seconds(2);
};

class ReaderHealth {
public:
    using Clock = std::chrono::steady_clock;
    using Timing = ReaderTiming;

    // newCard: the first read of a reopened session found a card not seen
    // before; called on the owner's thread, while GetIdCardData gives it.
    ReaderHealth(const SdkProbe& sdk, IdCardDetectCallback callback, int userData, std::function<void()> newCard,
                 Timing timing = {});
    ~ReaderHealth();
    ReaderHealth(const ReaderHealth&) = delete;
    ReaderHealth& operator=(const ReaderHealth&) = delete;

    // InitIdCard; false when it fails, with the cause in State().
    bool Open();
    // Detection off, then DeinitIdCard.
    void Close();
    bool Opened() const { return m_opened; }

    // Detection on an open reader; false when it could not be started.
    bool StartDetection();
    void StopDetection();
    bool Detecting() const { return m_detecting; }

    // Closes and opens again, then reads once and, when `detect`, starts
    // detection again; the read is left out when `read` is false (the
    // owner reads itself). False when the reader does not open.
    bool Reopen(bool detect, bool read = true);

    // A card was read (by detection or by the owner): it is the one a
    // reopened session must not report again, and detection is not quiet.
    void Seen(const Card& card);

    // When Tend has work, `detect` telling whether detection should run:
    // the quiet detection's check, or the next try of a reader that did not
    // open or of detection that did not start. Nothing while the reader is
    // open and detection is off and not wanted.
    std::optional<Clock::time_point> Due(bool detect) const;
    // Does what is due by now. True when the state changed.
    bool Tend(bool detect);

    const ReaderState& State() const { return m_state; }

private:
    void ReadFirst();

    const SdkProbe& m_sdk;
    IdCardDetectCallback m_callback;
    int m_userData;
    std::function<void()> m_newCard;
    const Timing m_timing;
    bool m_opened = false;
    bool m_detecting = false;
    ReaderState m_state;
    Clock::time_point m_lastTry{};

    mutable std::mutex m_seenMutex;  // Seen comes from the detection thread
    std::optional<Card> m_lastCard;
    Clock::time_point m_lastActivity{};  // a card, a start of detection or a check
};

}  // namespace idcard

#endif
