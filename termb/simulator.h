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
    static Simulator& Instance();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::mutex mutex;

    // One entry-point call: logs it and returns its delay in ms. An
    // Authenticate call is a poll, which may start the timeline's clock.
    int LogCall(Entry e, std::optional<int> arg);
    std::optional<int> ForcedResult(Entry e) const { return m_results[Index(e)]; }
    const std::optional<std::string>& ForcedText(Entry e) const { return m_texts[Index(e)]; }

    // Control.
    void Reset();
    bool LoadScenario(std::string_view json);
    // A forwarding copy whose reader instance cannot be reached (peer.h):
    // from now on a reader without cards whose port does not open, with
    // why as the last error.
    void LoseReader(const std::string& why);
    bool PlaceCard(int index);
    bool SetClock(int ms);
    void SetUnplugged(bool unplugged);
    bool SetResult(std::string_view entry, int value);
    bool SetText(std::string_view entry, std::string bytes);
    void ClearOverride(const char* entry);  // null: all
    bool SetDelay(std::string_view entry, int ms);
    std::string CallLogText() const { return m_log.Text(); }
    void ClearCallLog() { m_log.Clear(); }
    const std::string& Source() const { return m_source; }
    const std::string& LastError() const { return m_lastError; }
    int PortOpenCount() const { return m_portOpen; }

    // The reader.
    int OpenPort(std::optional<int> forced);
    int ClosePort(std::optional<int> forced);
    bool PortOpen() const { return m_portOpen > 0; }
    // The reader is unplugged (simSetUnplugged or a step of the timeline).
    bool ReaderGone() const;
    // The port is open and the reader is there to answer through it.
    bool ReaderAnswers() const { return PortOpen() && !ReaderGone(); }
    int Authenticate();
    int Read();
    const Card* CardRead() const;
    int WritePhoto();  // zp.bmp, and the JPEG when asked for
    bool WritePhotoTo(const std::string& path);
    const std::string& SamId() const { return m_scenario.samId; }
    const std::string& TempDir() const { return m_tempDir; }
    bool EnsureTempDir() const;
    bool SetTempDir(const std::string& dir);
    const std::string& JpegPath() const { return m_jpegPath; }
    void SetJpegPath(std::string path) { m_jpegPath = std::move(path); }

private:
    Simulator();
    void LoadAtStart();
    void Refuse(const std::string& reason);
    std::int64_t ElapsedMs() const;
    void NotePoll();
    struct PlacementId {
        std::uint64_t generation;
        std::int64_t placement;
        bool operator==(const PlacementId& o) const { return generation == o.generation && placement == o.placement; }
    };
    Presence CurrentPresence(PlacementId& id) const;
    std::optional<int> CardOnReader(PlacementId& id) const { return CurrentPresence(id).card; }
    void RemoveOutputs() const;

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
