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
std::string ownFolder() {
    std::optional<std::string> folder = os::FolderOf(&kAnchor);
    if (!folder) return "";
    return folder->empty() ? std::string(".") + host::kSeparator : *folder;
}

constexpr const char* kScenarioEnv = "TERMB_SIM_SCENARIO";
constexpr const char* kScenarioFile = "termb-sim.json";
constexpr const char* kFingerprintFile = "FP.DAT";
constexpr const char* kPhotoFile = "zp.bmp";

std::string withSeparator(std::string dir) {
    if (dir.empty() || !host::isSeparator(dir.back())) dir += host::kSeparator;
    return dir;
}

std::string ownTempDir() {
    return host::systemTempDir() + "termb-sim-" + std::to_string(host::processId()) + host::kSeparator;
}

}  // namespace

Simulator& Simulator::instance() {
    static Simulator sim;
    return sim;
}

Simulator::Simulator() {
    loadAtStart();
    reset();
}

Simulator::~Simulator() {
    removeOutputs();
    host::removeDir(ownTempDir());
}

void Simulator::loadAtStart() {
    m_scenario = defaultScenario();
    m_source = "default";
    std::string envPath = host::envVar(kScenarioEnv);
    std::string dir = ownFolder();
    if (envPath.empty() && dir.empty()) return;  // no file beside an unknown folder
    std::string path = envPath.empty() ? dir + kScenarioFile : envPath;
    std::string why;
    auto text = host::readFile(path, kMaxScenarioBytes, &why);
    if (!text) {
        // A missing termb-sim.json is no error: the built-in scenario is meant.
        if (envPath.empty() && why == "does not exist") return;
        refuse(envPath.empty() ? path + " " + why : std::string(kScenarioEnv) + " names " + path + ", which " + why);
        return;
    }
    std::string error;
    if (auto s = parseScenario(*text, error)) {
        m_scenario = std::move(*s);
        m_source = (envPath.empty() ? "file " : "env ") + path;
    } else {
        refuse(path + " is " + error);
    }
}

void Simulator::refuse(const std::string& reason) {
    // A scenario someone named but that cannot be used must never pass for
    // a reader with a card on it: no cards, and a port that does not open.
    m_scenario = Scenario{};
    m_scenario.portFails = true;
    m_source = "none";
    m_lastError = reason;
    host::reportProblem(reason + "; the simulated reader's port will not open");
}

void Simulator::reset() {
    removeOutputs();
    m_results.fill(std::nullopt);
    m_texts.fill(std::nullopt);
    m_delays.fill(0);
    for (auto [e, value] : m_scenario.results) m_results[index(e)] = value;
    for (auto [e, ms] : m_scenario.delays) m_delays[index(e)] = ms;
    m_log.clear();
    m_start = std::chrono::steady_clock::now();
    m_frozenMs.reset();
    m_clockRunning = !m_scenario.reader.startsAtPoll;
    m_lastPoll.reset();
    m_unplugged = false;
    m_placed.reset();
    ++m_generation;
    m_authenticated.reset();
    m_portOpen = 0;
    m_cardRead.reset();
    m_tempDir = m_scenario.tempDir.empty() ? ownTempDir() : withSeparator(host::pathFromUtf8(m_scenario.tempDir));
    m_jpegPath.clear();
}

bool Simulator::loadScenario(std::string_view json) {
    if (json.size() > kMaxScenarioBytes) {
        m_lastError = "the text " + host::tooBig(json.size(), kMaxScenarioBytes);
        return false;
    }
    std::string error;
    auto s = parseScenario(json, error);
    if (!s) {
        m_lastError = error;
        return false;
    }
    m_scenario = std::move(*s);
    m_source = "simLoadScenario";
    m_lastError.clear();
    reset();  // after removing the old folder's files, sets the new folder
    return true;
}

int Simulator::logCall(Entry e, std::optional<int> arg) {
    if (e == Entry::Authenticate) notePoll();
    m_log.add(e, arg, readerGone());
    return m_delays[index(e)];
}

void Simulator::notePoll() {
    const ReaderPlan& plan = m_scenario.reader;
    // A timeline stopped by simPlaceCard or held by simSetClock is the test's.
    if (!plan.startsAtPoll || m_placed || m_frozenMs) return;
    auto now = std::chrono::steady_clock::now();
    bool quiet = plan.quietMs && m_lastPoll && now - *m_lastPoll >= std::chrono::milliseconds(*plan.quietMs);
    m_lastPoll = now;
    if (m_clockRunning && !quiet) return;
    // The timeline starts (again) from its first step, laid on anew.
    m_start = now;
    m_clockRunning = true;
    ++m_generation;
}

bool Simulator::placeCard(int index) {
    if (index < -1 || index >= static_cast<int>(m_scenario.cards.size())) return false;
    m_placed = index < 0 ? std::optional<int>() : std::optional<int>(index);
    ++m_generation;
    return true;
}

bool Simulator::setClock(int ms) {
    if (ms < -1) return false;
    if (ms >= 0) {
        m_frozenMs = ms;
    } else if (m_frozenMs) {
        m_start = std::chrono::steady_clock::now() - std::chrono::milliseconds(*m_frozenMs);
        m_frozenMs.reset();
        m_clockRunning = true;
    }
    return true;
}

void Simulator::setUnplugged(bool unplugged) {
    // Plugged in again, the reader finds the card lying on it anew.
    if (m_unplugged && !unplugged) ++m_generation;
    m_unplugged = unplugged;
}

bool Simulator::setResult(std::string_view entry, int value) {
    auto e = findEntry(entry);
    if (!e) return false;
    m_results[index(*e)] = value;
    return true;
}

bool Simulator::setText(std::string_view entry, std::string bytes) {
    auto e = findEntry(entry);
    if (!e || !servesText(*e)) return false;
    m_texts[index(*e)] = std::move(bytes);
    return true;
}

void Simulator::clearOverride(const char* entry) {
    if (!entry) {
        m_results.fill(std::nullopt);
        m_texts.fill(std::nullopt);
    } else if (auto e = findEntry(entry)) {
        m_results[index(*e)].reset();
        m_texts[index(*e)].reset();
    }
}

bool Simulator::setDelay(std::string_view entry, int ms) {
    auto e = findEntry(entry);
    if (!e || ms < 0) return false;
    m_delays[index(*e)] = ms;
    return true;
}

std::int64_t Simulator::elapsedMs() const {
    if (m_frozenMs) return *m_frozenMs;
    if (!m_clockRunning) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
}

Presence Simulator::presence(PlacementId& id) const {
    if (m_placed) {
        id = {m_generation, 0};
        return {*m_placed, false, 0};
    }
    Presence p = presenceAt(m_scenario.reader, elapsedMs());
    id = {m_generation, p.placement};
    return p;
}

bool Simulator::readerGone() const {
    PlacementId id{};
    return m_unplugged || presence(id).unplugged;
}

int Simulator::openPort(std::optional<int> forced) {
    int result = forced.value_or(m_scenario.portFails || readerGone() ? -1 : 1);
    if (result >= 0) ++m_portOpen;
    return result;
}

int Simulator::closePort(std::optional<int> forced) {
    --m_portOpen;
    return forced.value_or(1);
}

int Simulator::authenticate() {
    PlacementId id{};
    if (!readerAnswers() || !cardOnReader(id) || m_authenticated == id) return 0;
    m_authenticated = id;
    return 1;
}

int Simulator::read() {
    if (!readerAnswers()) return -1;
    if (!m_scenario.leavesOldFiles) removeOutputs();
    m_cardRead.reset();
    PlacementId id{};
    auto card = cardOnReader(id);
    if (!card) return 0;
    const Card& c = m_scenario.cards[static_cast<std::size_t>(*card)];
    if (c.fingerprintSize > 0 &&
        !(ensureTempDir() && host::writeFile(m_tempDir + kFingerprintFile, fingerprintData(c)))) {
        return -2;
    }
    m_cardRead = card;
    return 1;
}

const Card* Simulator::cardRead() const {
    return m_cardRead ? &m_scenario.cards[static_cast<std::size_t>(*m_cardRead)] : nullptr;
}

int Simulator::writePhoto() {
    if (!writePhotoTo(m_tempDir + kPhotoFile)) return 0;
    if (!m_jpegPath.empty() && !host::writeFile(m_jpegPath, photoJpeg(*cardRead()->photo))) return 0;
    return 1;
}

bool Simulator::writePhotoTo(const std::string& path) {
    const Card* card = cardRead();
    return card && card->photo && ensureTempDir() && host::writeFile(path, photoBmp(*card->photo));
}

bool Simulator::ensureTempDir() const { return host::makeDirs(m_tempDir); }

bool Simulator::setTempDir(const std::string& dir) {
    if (dir.empty()) return false;
    std::string next = withSeparator(dir);
    if (!host::makeDirs(next)) return false;
    m_tempDir = std::move(next);
    return true;
}

void Simulator::removeOutputs() const {
    if (m_tempDir.empty()) return;
    host::removeFile(m_tempDir + kFingerprintFile);
    host::removeFile(m_tempDir + kPhotoFile);
}

}  // namespace termb
