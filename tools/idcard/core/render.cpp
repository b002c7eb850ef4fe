/*
 * Turns a read card, and the files saved from it, into text for people and JSON for programs;
 * nothing is printed here, the results go back to the caller. CardText and CardJson pair the rows
 * of TableFor(card.type) with card.fields by position, so both must keep the same order. Both also
 * run the checks against today's local date, so the same card can give other results on another
 * day. SavedText and AddSaved report one SavedFiles in the two forms, AddSaved by setting keys in
 * an object the caller already holds.
 */
#include "idcard/render.h"

#include <cstdio>

#include "idcard/checks.h"
#include "os/wall_clock.h"

namespace idcard {

std::string CardText(const Card& card, bool simulated) {
    std::string out = std::string("Card type ") + std::to_string(card.type) + ": " + CardKind(card.type) + " (table " +
                      TableLetter(card.type) + ")" + (simulated ? ", simulated reader" : "") + "\n";
    const FieldTable& table = TableFor(card.type);
    const bool longTerm = LongTerm(card);
    for (int i = 0; i < kFieldCount; ++i) {
        char head[48];
        // The number takes 3 places, the gap 2 and the label at least 20, counted in bytes;
        // snprintf cuts a longer label to fit head.
        std::snprintf(head, sizeof head, "%3d  %-20s", i + 1, table[static_cast<std::size_t>(i)].label);
        const auto& value = card.fields[static_cast<std::size_t>(i)];
        std::string line = head;
        if (value && !value->empty()) {
            line += "  " + *value;
            if (longTerm && std::string(table[static_cast<std::size_t>(i)].key) == "valid_until_year") {
                line += " (long-term)";
            }
        } else {
            // Without a value the label's padding would stay as trailing blanks: a 4-byte label
            // leaves 9 characters of 25. The row number is always there, so the search finds a
            // character.
            line.erase(line.find_last_not_of(' ') + 1);
        }
        out += line + '\n';
    }
    return out + ChecksText(ChecksOf(card, LocalToday())) + '\n';
}

std::string SavedText(const SavedFiles& files, bool photoAsked, bool fingerprintAsked) {
    std::string out;
    // A written file is reported first, then a failed write; photoAsked matters only when there is
    // neither, so a photo nobody asked for adds no line. The fingerprint follows the same order.
    if (files.photo) {
        out += "Photo: " + files.photo->file + " (" + std::to_string(files.photo->width) + " x " +
               std::to_string(files.photo->height) + " pixels)\n";
    } else if (files.photoError) {
        out += "Photo: could not be written to " + files.photoError->file + " (" + files.photoError->reason + ")\n";
    } else if (photoAsked) {
        out += "Photo: none on this card\n";
    }
    if (files.fingerprint) {
        out += "Fingerprint data: " + files.fingerprint->file + " (" + std::to_string(files.fingerprint->bytes) +
               " bytes)\n";
    } else if (files.fingerprintError) {
        out += "Fingerprint data: could not be written to " + files.fingerprintError->file + " (" +
               files.fingerprintError->reason + ")\n";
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
        // A field without a value becomes null, while an empty string stays "". CardText shows
        // both as a bare label.
        fields[table[i].key] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
    }
    return {{"card_type", card.type},
            {"card_kind", CardKind(card.type)},
            {"table", TableLetter(card.type)},
            {"simulated", simulated},
            {"long_term", LongTerm(card)},
            {"fields", fields},
            {"checks", ChecksJson(ChecksOf(card, LocalToday()))}};
}

namespace {
nlohmann::ordered_json UnsavedJson(const std::optional<UnsavedFile>& unsaved) {
    if (!unsaved) return nullptr;
    return {{"file", unsaved->file}, {"error", "could not be written: " + unsaved->reason}};
}
}  // namespace

void AddSaved(nlohmann::ordered_json& json, const SavedFiles& files) {
    // Both keys are set on each call: details of the written file, an error object, or null when
    // there was nothing to write.
    json["photo"] = files.photo ? nlohmann::ordered_json{{"file", files.photo->file},
                                                         {"width", files.photo->width},
                                                         {"height", files.photo->height}}
                                : UnsavedJson(files.photoError);
    json["fingerprint"] = files.fingerprint ? nlohmann::ordered_json{{"file", files.fingerprint->file},
                                                                     {"bytes", files.fingerprint->bytes}}
                                            : UnsavedJson(files.fingerprintError);
}

std::string Timestamp(std::chrono::system_clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of a time before 1970, so -250 becomes 750 and %03d gets a
    // value from 0 to 999.
    if (ms < 0) ms += 1000;
    os::ZonedTime local = os::ZonedTimeOf(std::chrono::system_clock::to_time_t(when));
    // The sign is printed on its own, so the parts must be positive: -210 minutes gives '-', 3 and
    // 30, written "-03:30".
    long offset = local.offsetMinutes < 0 ? -local.offsetMinutes : local.offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.fields.tm_year + 1900,
                  local.fields.tm_mon + 1, local.fields.tm_mday, local.fields.tm_hour, local.fields.tm_min,
                  local.fields.tm_sec, static_cast<int>(ms), local.offsetMinutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return text;
}

std::string JsonLine(const nlohmann::ordered_json& json) {
    // An indent of -1 keeps the object on one line, and line breaks inside strings are escaped.
    // With replace, invalid UTF-8 becomes U+FFFD; the default handler would throw.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace idcard
