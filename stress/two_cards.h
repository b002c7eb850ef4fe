// The two cards the simulated reader alternates between, and what the host
// is handed for each: every field, the fingerprint bytes and the photo's
// background colour, as read through the exports with the card alone on
// the reader.
#ifndef STRESS_TWO_CARDS_H
#define STRESS_TWO_CARDS_H

#include <array>
#include <optional>
#include <string>

#include "bitmap_access.h"
#include "host_lib.h"

namespace stress {

constexpr int kFieldCount = 18;
using Fields = std::array<std::optional<std::string>, kFieldCount>;  // index i + 1; nullopt: -1

struct CardFacts {
    Fields fields;
    std::string fingerprint;
    unsigned background = 0;  // 0xRRGGBB
};

// Card 0 (a resident ID card) and card 1 (a permanent-residence card),
// every text of different length, alternating on the reader every
// millisecond: nearly every Authenticate finds a new placement.
const char* TwoCardScenario();

// The photo backgrounds the scenario gives the two cards.
constexpr unsigned kBackgrounds[2] = {0x3366CC, 0xCC6633};

// Lays card `index` on the reader, reads it and records what the host gets.
// The library must be initialised.
std::optional<CardFacts> Calibrate(const support::RecognApi& api, const support::SimApi& sim,
                                   const BitmapAccess& bitmaps, int index, std::string& error);

}  // namespace stress

#endif
