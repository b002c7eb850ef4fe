#include "render.h"

#include <cstdio>

namespace idcard {

std::string CardText(const Card& card, bool simulated) {
    std::string out = std::string("Card type ") + std::to_string(card.type) + ": " +
                      CardKind(card.type) + " (table " + TableLetter(card.type) + ")" +
                      (simulated ? ", simulated reader" : "") + "\n";
    const FieldTable& table = TableFor(card.type);
    const bool longTerm = LongTerm(card);
    for (int i = 0; i < kFieldCount; ++i) {
        char head[48];
        std::snprintf(head, sizeof head, "%3d  %-20s", i + 1, table[static_cast<std::size_t>(i)].label);
        const auto& value = card.fields[static_cast<std::size_t>(i)];
        std::string line = head;
        if (value && !value->empty()) {
            line += "  " + *value;
            if (longTerm && std::string(table[static_cast<std::size_t>(i)].key) == "valid_until_year") {
                line += " (long-term)";
            }
        } else {
            line.erase(line.find_last_not_of(' ') + 1);
        }
        out += line + '\n';
    }
    return out;
}

std::string SavedText(const SavedFiles& files, bool photoAsked, bool fingerprintAsked) {
    std::string out;
    if (files.photo) {
        out += "Photo: " + files.photo->file + " (" + std::to_string(files.photo->width) + " x " +
               std::to_string(files.photo->height) + " pixels)\n";
    } else if (photoAsked) {
        out += "Photo: none on this card\n";
    }
    if (files.fingerprint) {
        out += "Fingerprint data: " + files.fingerprint->file + " (" +
               std::to_string(files.fingerprint->bytes) + " bytes)\n";
    } else if (fingerprintAsked) {
        out += "Fingerprint data: none on this card\n";
    }
    return out;
}

nlohmann::ordered_json CardJson(const Card& card, bool simulated) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    const FieldTable& table = TableFor(card.type);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& value = card.fields[i];
        fields[table[i].key] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    }
    return {{"card_type", card.type},
            {"card_kind", CardKind(card.type)},
            {"table", TableLetter(card.type)},
            {"simulated", simulated},
            {"long_term", LongTerm(card)},
            {"fields", fields}};
}

void AddSaved(nlohmann::ordered_json& json, const SavedFiles& files) {
    json["photo"] = files.photo ? nlohmann::ordered_json{{"file", files.photo->file},
                                                         {"width", files.photo->width},
                                                         {"height", files.photo->height}}
                                : nlohmann::ordered_json();
    json["fingerprint"] = files.fingerprint
                              ? nlohmann::ordered_json{{"file", files.fingerprint->file},
                                                       {"bytes", files.fingerprint->bytes}}
                              : nlohmann::ordered_json();
}

std::string JsonLine(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace idcard
