// The simulated reader: scenario, overrides, port, placements, the card
// read last and the files it writes. One per loaded library; every member
// function expects `mutex` to be held by the caller.
#ifndef TERMB_SIMULATOR_H
#define TERMB_SIMULATOR_H

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "call_log.h"
#include "entry_names.h"
#include "scenario.h"

namespace termb {

class Simulator {
public:
    // Made at first use, reading the scenario then.
    static Simulator& instance();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::mutex mutex;

    // One entry-point call: logs it and returns its delay in ms. An
    // Authenticate call is a poll, which may start the timeline's clock.
    int logCall(Entry e, std::optional<int> arg);
    std::optional<int> forcedResult(Entry e) const { return m_results[index(e)]; }
    const std::optional<std::string>& forcedText(Entry e) const { return m_texts[index(e)]; }

    // Control.
    void reset();
    bool loadScenario(std::string_view json);
    bool placeCard(int index);
    bool setClock(int ms);
    void setUnplugged(bool unplugged);
    bool setResult(std::string_view entry, int value);
    bool setText(std::string_view entry, std::string bytes);
    void clearOverride(const char* entry);  // null: all
    bool setDelay(std::string_view entry, int ms);
    std::string callLog() const { return m_log.text(); }
    void clearCallLog() { m_log.clear(); }
    const std::string& source() const { return m_source; }
    const std::string& lastError() const { return m_lastError; }
    int portOpenCount() const { return m_portOpen; }

    // The reader.
    int openPort(std::optional<int> forced);
    int closePort(std::optional<int> forced);
    bool portOpen() const { return m_portOpen > 0; }
    // The reader is unplugged (simSetUnplugged or a step of the timeline).
    bool readerGone() const;
    // The port is open and the reader is there to answer through it.
    bool readerAnswers() const { return portOpen() && !readerGone(); }
    int authenticate();
    int read();
    const Card* cardRead() const;
    int writePhoto();  // zp.bmp, and the JPEG when asked for
    bool writePhotoTo(const std::string& path);
    const std::string& samId() const { return m_scenario.samId; }
    const std::string& tempDir() const { return m_tempDir; }
    bool ensureTempDir() const;
    bool setTempDir(const std::string& dir);
    const std::string& jpegPath() const { return m_jpegPath; }
    void setJpegPath(std::string path) { m_jpegPath = std::move(path); }

private:
    Simulator();
    void loadAtStart();
    void refuse(const std::string& reason);
    std::int64_t elapsedMs() const;
    void notePoll();
    struct PlacementId {
        std::uint64_t generation;
        std::int64_t placement;
        bool operator==(const PlacementId& o) const { return generation == o.generation && placement == o.placement; }
    };
    Presence presence(PlacementId& id) const;
    std::optional<int> cardOnReader(PlacementId& id) const { return presence(id).card; }
    void removeOutputs() const;

    Scenario m_scenario;
    std::string m_source;
    std::string m_lastError;
    std::array<std::optional<int>, kEntryCount> m_results;
    std::array<std::optional<std::string>, kEntryCount> m_texts;
    std::array<int, kEntryCount> m_delays{};
    CallLog m_log;

    std::chrono::steady_clock::time_point m_start;
    std::optional<std::int64_t> m_frozenMs;  // simSetClock
    bool m_clockRunning = false;             // false: waits for a poll (startsAtPoll)
    std::optional<std::chrono::steady_clock::time_point> m_lastPoll;
    bool m_unplugged = false;                    // simSetUnplugged
    std::optional<std::optional<int>> m_placed;  // simPlaceCard: overrides the timeline
    std::uint64_t m_generation = 0;              // new with each reset and simPlaceCard
    std::optional<PlacementId> m_authenticated;

    int m_portOpen = 0;
    std::optional<int> m_cardRead;
    std::string m_tempDir;
    std::string m_jpegPath;
};

}  // namespace termb

#endif
