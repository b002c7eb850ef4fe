/*
 * Keeps the state of a simulated card reader and answers calls from it. A card placed by hand wins
 * over the scenario's timeline; otherwise ElapsedMs and PresenceAt decide what lies on the reader.
 * Authenticate accepts a placement once, Read remembers the card and writes its fingerprint, and
 * WritePhoto works on the card Read remembered. A change of scenario must be followed by Reset,
 * which rebuilds the rest of the state from it. No lock is taken here, so callers must hold the
 * simulator's mutex.
 */
#include "simulator.h"

#include <cstdio>

#include "card_data.h"
#include "host.h"
#include "os/module_folder.h"
#include "photo.h"

namespace termb {
namespace {

const int kAnchor = 0;  // an address inside this library, whose folder it names

// The folder of this library, with its separator; empty when unknown.
std::string OwnFolder() {
    std::optional<std::string> folder = os::FolderOf(&kAnchor);
    if (!folder) return "";
    // An empty folder is a known one, the current directory, and must not look like the unknown
    // case.
    return folder->empty() ? std::string(".") + host::kSeparator : *folder;
}

constexpr const char* kScenarioEnv = "TERMB_SIM_SCENARIO";
constexpr const char* kScenarioFile = "termb-sim.json";
constexpr const char* kFingerprintFile = "FP.DAT";
constexpr const char* kPhotoFile = "zp.bmp";

// File names are simply appended to a folder, so m_tempDir must end in a separator.
std::string WithSeparator(std::string dir) {
    if (dir.empty() || !host::IsSeparator(dir.back())) dir += host::kSeparator;
    return dir;
}

// The process id keeps simulators in different processes out of each other's files.
std::string OwnTempDir() {
    return host::SystemTempDir() + "termb-sim-" + std::to_string(host::ProcessId()) + host::kSeparator;
}

}  // namespace

Simulator& Simulator::Instance() {
    static Simulator sim;
    return sim;
}

// Reset takes overrides, clock mode and folder from the scenario, so one must be loaded first.
Simulator::Simulator() {
    LoadAtStart();
    Reset();
}

// Removes the simulator's own folder, not one the scenario or SetTempDir chose.
Simulator::~Simulator() {
    RemoveOutputs();
    host::RemoveDir(OwnTempDir());
}

void Simulator::LoadAtStart() {
    // Set first, so that the early returns below leave the built-in scenario in force.
    m_scenario = DefaultScenario();
    m_source = "default";
    // A path in the environment variable wins over the file beside the library, and unlike that
    // file it must exist.
    std::string envPath = host::EnvVar(kScenarioEnv);
    std::string dir = OwnFolder();
    if (envPath.empty() && dir.empty()) return;  // no file beside an unknown folder
    std::string path = envPath.empty() ? dir + kScenarioFile : envPath;
    std::string why;
    auto text = host::ReadFile(path, kMaxScenarioBytes, &why);
    if (!text) {
        // A missing termb-sim.json is no error: the built-in scenario is meant.
        if (envPath.empty() && why == "does not exist") return;
        Refuse(envPath.empty() ? path + " " + why : std::string(kScenarioEnv) + " names " + path + ", which " + why);
        return;
    }
    std::string error;
    if (auto s = ParseScenario(*text, error)) {
        m_scenario = std::move(*s);
        m_source = (envPath.empty() ? "file " : "env ") + path;
    } else {
        Refuse(path + " is " + error);
    }
}

void Simulator::Refuse(const std::string& reason) {
    // A scenario someone named but that cannot be used must never pass for
    // a reader with a card on it: no cards, and a port that does not open.
    m_scenario = Scenario{};
    m_scenario.portFails = true;
    m_source = "none";
    m_lastError = reason;
    host::ReportProblem(reason + "; the simulated reader's port will not open");
}

// Calls Reset itself, whereas Refuse leaves that to the constructor, which runs it right after
// LoadAtStart.
void Simulator::LoseReader(const std::string& why) {
    m_scenario = Scenario{};
    m_scenario.portFails = true;
    m_source = "none";
    m_lastError = why;
    Reset();
}

void Simulator::Reset() {
    // Has to run while m_tempDir still names the old folder; the new one is set near the end.
    RemoveOutputs();
    m_results.fill(std::nullopt);
    m_texts.fill(std::nullopt);
    m_delays.fill(0);
    for (auto [e, value] : m_scenario.results) m_results[Index(e)] = value;
    for (auto [e, ms] : m_scenario.delays) m_delays[Index(e)] = ms;
    m_log.Clear();
    m_start = std::chrono::steady_clock::now();
    m_frozenMs.reset();
    m_clockRunning = !m_scenario.reader.startsAtPoll;
    m_lastPoll.reset();
    m_unplugged = false;
    m_placed.reset();
    // Counts on and is not set back, so a placement from before the reset can't be taken for a new
    // one.
    ++m_generation;
    m_authenticated.reset();
    m_portOpen = 0;
    m_cardRead.reset();
    m_tempDir = m_scenario.tempDir.empty() ? OwnTempDir() : WithSeparator(host::PathFromUtf8(m_scenario.tempDir));
    m_jpegPath.clear();
}

// A refused text changes m_lastError and nothing else; the scenario in force goes on with its
// clock and overrides.
bool Simulator::LoadScenario(std::string_view json) {
    if (json.size() > kMaxScenarioBytes) {
        m_lastError = "the text " + host::TooBig(json.size(), kMaxScenarioBytes);
        return false;
    }
    std::string error;
    auto s = ParseScenario(json, error);
    if (!s) {
        m_lastError = error;
        return false;
    }
    m_scenario = std::move(*s);
    m_source = "simLoadScenario";
    m_lastError.clear();
    Reset();  // after removing the old folder's files, sets the new folder
    return true;
}

// The poll is noted before the log entry, so the entry shows the reader as it is once this poll
// has started the timeline. The delay is returned, not waited for here.
int Simulator::LogCall(Entry e, std::optional<int> arg) {
    if (e == Entry::Authenticate) NotePoll();
    m_log.Add(e, arg, ReaderGone());
    return m_delays[Index(e)];
}

void Simulator::NotePoll() {
    const ReaderPlan& plan = m_scenario.reader;
    // A timeline stopped by simPlaceCard or held by simSetClock is the test's.
    if (!plan.startsAtPoll || m_placed || m_frozenMs) return;
    auto now = std::chrono::steady_clock::now();
    // Measured from the poll just before: with quietMs 5000, polls at 0, 4000 and 9000 ms restart
    // the timeline at 9000.
    bool quiet = plan.quietMs && m_lastPoll && now - *m_lastPoll >= std::chrono::milliseconds(*plan.quietMs);
    m_lastPoll = now;
    if (m_clockRunning && !quiet) return;
    // The timeline starts (again) from its first step, laid on anew.
    m_start = now;
    m_clockRunning = true;
    // Placement numbers begin at 0 again, so without a new generation Authenticate would take the
    // first step's card for one already authenticated.
    ++m_generation;
}

bool Simulator::PlaceCard(int index) {
    if (index < -1 || index >= static_cast<int>(m_scenario.cards.size())) return false;
    m_placed = index < 0 ? std::optional<int>() : std::optional<int>(index);
    // Placing the same card again is a new placement, so it can be authenticated again.
    ++m_generation;
    return true;
}

bool Simulator::SetClock(int ms) {
    if (ms < -1) return false;
    if (ms >= 0) {
        m_frozenMs = ms;
    } else if (m_frozenMs) {
        // Moves the start back by the held time: held at 3000 ms, the clock goes on from 3000.
        // With no held clock, -1 changes nothing.
        m_start = std::chrono::steady_clock::now() - std::chrono::milliseconds(*m_frozenMs);
        m_frozenMs.reset();
        m_clockRunning = true;
    }
    return true;
}

void Simulator::SetUnplugged(bool unplugged) {
    // Plugged in again, the reader finds the card lying on it anew.
    if (m_unplugged && !unplugged) ++m_generation;
    m_unplugged = unplugged;
}

bool Simulator::SetResult(std::string_view entry, int value) {
    auto e = FindEntry(entry);
    if (!e) return false;
    m_results[Index(*e)] = value;
    return true;
}

bool Simulator::SetText(std::string_view entry, std::string bytes) {
    auto e = FindEntry(entry);
    if (!e || !ServesText(*e)) return false;
    m_texts[Index(*e)] = std::move(bytes);
    return true;
}

// Delays are kept in both cases, and an unknown entry is ignored.
void Simulator::ClearOverride(const char* entry) {
    if (!entry) {
        m_results.fill(std::nullopt);
        m_texts.fill(std::nullopt);
    } else if (auto e = FindEntry(entry)) {
        m_results[Index(*e)].reset();
        m_texts[Index(*e)].reset();
    }
}

bool Simulator::SetDelay(std::string_view entry, int ms) {
    auto e = FindEntry(entry);
    if (!e || ms < 0) return false;
    m_delays[Index(*e)] = ms;
    return true;
}

// A held clock comes first, then a timeline still waiting for its first poll. The steady clock
// isn't moved by changes to the system time.
std::int64_t Simulator::ElapsedMs() const {
    if (m_frozenMs) return *m_frozenMs;
    if (!m_clockRunning) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
}

Presence Simulator::CurrentPresence(PlacementId& id) const {
    if (m_placed) {
        // A card placed by hand has no step number; the generation alone tells one placing from
        // the next.
        id = {m_generation, 0};
        return {*m_placed, false, 0};
    }
    Presence p = PresenceAt(m_scenario.reader, ElapsedMs());
    id = {m_generation, p.placement};
    return p;
}

// SetUnplugged holds in any case, but a timeline step marked unplugged doesn't count while a
// hand-placed card replaces the timeline.
bool Simulator::ReaderGone() const {
    PlacementId id{};
    return m_unplugged || CurrentPresence(id).unplugged;
}

int Simulator::OpenPort(std::optional<int> forced) {
    int result = forced.value_or(m_scenario.portFails || ReaderGone() ? -1 : 1);
    // A forced result decides the count too: 0 or more is an open port, a negative one is not.
    if (result >= 0) ++m_portOpen;
    return result;
}

int Simulator::ClosePort(std::optional<int> forced) {
    --m_portOpen;
    return forced.value_or(1);
}

int Simulator::Authenticate() {
    PlacementId id{};
    // The same placement gives 1 once and 0 after that, until the card is laid on anew or the
    // timeline reaches another step.
    if (!ReaderAnswers() || !CardOnReader(id) || m_authenticated == id) return 0;
    m_authenticated = id;
    return 1;
}

// Returns 1 for a card read, 0 for no card, -1 when the reader doesn't answer and -2 when the
// fingerprint can't be written. m_cardRead is cleared early and set last, so after 0 or -2
// WritePhoto finds no card.
int Simulator::Read() {
    if (!ReaderAnswers()) return -1;
    if (!m_scenario.leavesOldFiles) RemoveOutputs();
    m_cardRead.reset();
    PlacementId id{};
    auto card = CardOnReader(id);
    if (!card) return 0;
    const Card& c = m_scenario.cards[static_cast<std::size_t>(*card)];
    if (c.fingerprintSize > 0 &&
        !(EnsureTempDir() && host::WriteFile(m_tempDir + kFingerprintFile, FingerprintData(c)))) {
        return -2;
    }
    m_cardRead = card;
    return 1;
}

// The pointer leads into the scenario's cards and is good only until another scenario is loaded.
const Card* Simulator::CardRead() const {
    return m_cardRead ? &m_scenario.cards[static_cast<std::size_t>(*m_cardRead)] : nullptr;
}

int Simulator::WritePhoto() {
    if (!WritePhotoTo(m_tempDir + kPhotoFile)) return 0;
    // CardRead() and its photo can be used unchecked here, because WritePhotoTo succeeds only when
    // both exist.
    if (!m_jpegPath.empty() && !host::WriteFile(m_jpegPath, PhotoJpeg(*CardRead()->photo))) return 0;
    return 1;
}

bool Simulator::WritePhotoTo(const std::string& path) {
    const Card* card = CardRead();
    return card && card->photo && EnsureTempDir() && host::WriteFile(path, PhotoBmp(*card->photo));
}

bool Simulator::EnsureTempDir() const { return host::MakeDirs(m_tempDir); }

bool Simulator::SetTempDir(const std::string& dir) {
    if (dir.empty()) return false;
    std::string next = WithSeparator(dir);
    if (!host::MakeDirs(next)) return false;
    // Switched only once the new folder exists; a failure keeps the old one.
    m_tempDir = std::move(next);
    return true;
}

void Simulator::RemoveOutputs() const {
    // Empty during construction, before the first folder is set. Without this check the bare file
    // names would be removed from the current directory.
    if (m_tempDir.empty()) return;
    host::RemoveFile(m_tempDir + kFingerprintFile);
    host::RemoveFile(m_tempDir + kPhotoFile);
}

}  // namespace termb
