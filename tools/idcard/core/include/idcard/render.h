// How a card is shown: labelled text lines, or one JSON object.
#ifndef IDCARD_RENDER_H
#define IDCARD_RENDER_H

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "idcard/card.h"

namespace idcard {

// Where the photo and the fingerprint data were saved.
struct SavedPhoto {
    std::string file;  // UTF-8
    int width = 0;
    int height = 0;
};
struct SavedFingerprint {
    std::string file;  // UTF-8
    int bytes = 0;
};
// A file asked for that could not be written.
struct UnsavedFile {
    std::string file;    // UTF-8
    std::string reason;  // the system's words
};
// For each of the two: saved, not saved, or neither (not asked for, or
// none on this card).
struct SavedFiles {
    std::optional<SavedPhoto> photo;
    std::optional<SavedFingerprint> fingerprint;
    std::optional<UnsavedFile> photoError;
    std::optional<UnsavedFile> fingerprintError;
};

// One line for the card type (ending "simulated reader" for a card the
// simulated SDK served), then one per index: number, label, value (empty
// where the card has none); a long-term card's valid-until year says
// "(long-term)" after its text; last the line of its checks on today's
// local date (checks.h).
std::string CardText(const Card& card, bool simulated);
// The lines naming the saved files, for those asked for.
std::string SavedText(const SavedFiles& files, bool photoAsked, bool fingerprintAsked);

// {"card_type": 1, "card_kind": "...", "table": "A", "simulated": false,
// "long_term": false, "fields": {"name": ...}, "checks": {...}} with null
// for a field the card has none of, and the checks on today's local date.
nlohmann::ordered_json CardJson(const Card& card, bool simulated);
// Adds "photo" and "fingerprint": objects naming the files (with "error"
// when one could not be written), or null when none is on the card.
void AddSaved(nlohmann::ordered_json& json, const SavedFiles& files);
// A moment as ISO 8601 local time with its offset from UTC, to the
// millisecond: "2026-12-24T15:04:05.123+08:00".
std::string Timestamp(std::chrono::system_clock::time_point when);

// Compact, one line; invalid UTF-8 cannot occur (the texts are converted).
std::string JsonLine(const nlohmann::ordered_json& json);

}  // namespace idcard

#endif
