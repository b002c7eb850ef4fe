// A scenario: the cards, which card lies on the reader over time, and the
// reader's settings. Parsed from JSON (format in termb/README.md).
#ifndef TERMB_SCENARIO_H
#define TERMB_SCENARIO_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry_names.h"
#include "reader_plan.h"

namespace termb {

enum class TextField {
    name,
    sex,
    nation,
    birthdate,
    address,
    idNum,
    issue,
    effectedDate,
    expiredDate,
    enName,
    cnName,
    passNum,
    count
};
enum class NumberField { sexCode, nationCode, birthYear, birthMon, birthDay, visaTimes, count };

inline constexpr std::array<const char*, static_cast<std::size_t>(TextField::count)> kTextKeys{
    "name",  "sex",          "nation",      "birthdate", "address", "idNum",
    "issue", "effectedDate", "expiredDate", "enName",    "cnName",  "passNum"};
inline constexpr std::array<const char*, static_cast<std::size_t>(NumberField::count)> kNumberKeys{
    "sexCode", "nationCode", "birthYear", "birthMon", "birthDay", "visaTimes"};

struct Photo {
    std::uint32_t background = 0;  // 0xRRGGBB
    std::uint32_t seed = 0;
};

struct Card {
    int type = 0;
    std::array<std::string, kTextKeys.size()> texts;  // UTF-8, empty when absent
    std::array<int, kNumberKeys.size()> numbers{-1, -1, -1, -1, -1, -1};
    int fingerprintSize = 1024;  // 0: the card has none
    std::optional<Photo> photo;  // none: the chip holds no photo

    const std::string& Text(TextField f) const { return texts[static_cast<std::size_t>(f)]; }
    int Number(NumberField f) const { return numbers[static_cast<std::size_t>(f)]; }
};

struct Scenario {
    std::vector<Card> cards;
    ReaderPlan reader;
    std::string samId;
    std::string tempDir;  // UTF-8; empty: a folder of the simulator's own
    bool portFails = false;
    // Read_Content leaves the FP.DAT and zp.bmp of earlier reads in place
    // (a card without either then finds the earlier card's there).
    bool leavesOldFiles = false;
    std::vector<std::pair<Entry, int>> results;
    std::vector<std::pair<Entry, int>> delays;
};

// A scenario file or text larger than this is refused unread: a scenario
// is a handful of cards, and a huge file would take seconds and its size
// again in memory to parse.
inline constexpr std::size_t kMaxScenarioBytes = 4 * 1024 * 1024;

// The scenario described by json, or nullopt with the reason in error.
std::optional<Scenario> ParseScenario(std::string_view json, std::string& error);

// One resident ID card lying on the reader.
const Scenario& DefaultScenario();

}  // namespace termb

#endif
