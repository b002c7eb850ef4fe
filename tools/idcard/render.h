// How a card is shown: labelled text lines, or one JSON object.
#ifndef IDCARD_RENDER_H
#define IDCARD_RENDER_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "card.h"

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
struct SavedFiles {
    std::optional<SavedPhoto> photo;
    std::optional<SavedFingerprint> fingerprint;
};

// One line for the card type (ending "simulated reader" for a card the
// simulated SDK served), then one per index: number, label, value (empty
// where the card has none); a long-term card's valid-until year says
// "(long-term)" after its text.
std::string CardText(const Card& card, bool simulated);
// The lines naming the saved files, for those asked for.
std::string SavedText(const SavedFiles& files, bool photoAsked, bool fingerprintAsked);

// {"card_type": 1, "card_kind": "...", "table": "A", "simulated": false,
// "long_term": false, "fields": {"name": ...}} with null for a field the
// card has none of.
nlohmann::ordered_json CardJson(const Card& card, bool simulated);
// Adds "photo" and "fingerprint": objects naming the files, or null.
void AddSaved(nlohmann::ordered_json& json, const SavedFiles& files);
// Compact, one line; invalid UTF-8 cannot occur (the texts are converted).
std::string JsonLine(const nlohmann::ordered_json& json);

}  // namespace idcard

#endif
