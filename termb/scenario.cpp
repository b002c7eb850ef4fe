/*
 * Turns JSON text into a Scenario, or into a message that says what is wrong and where.
 * ParseScenario lets the library parse the text, then Parse walks the tree and checks types,
 * ranges and keys. The helpers are handed the path of the value they check, and Fail puts it in
 * front of the message it throws. Cards are read before the reader, because card indexes in the
 * reader are checked against the number of cards. Unknown keys are refused; outside results and
 * delays, a key with a leading underscore is skipped as a comment.
 */
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "seed.h"

namespace termb {
namespace {

using nlohmann::json;

// Used when the scenario gives no samId.
constexpr const char* kDefaultSamId = "05.01-20261223-0000001-1234567890";
constexpr int kMaxFingerprint = 65536;

// A type of its own, so that ParseScenario can pass on these messages in full and still treat the
// library's exceptions differently.
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers carry on after a failed check without an else. A message reads
// like "cards[0].type: expected an integer".
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw Invalid(where + ": " + what); }

// Both bounds are inclusive. A number written as 1.0 is a float to the parser and is refused.
int AsInt(const json& v, const std::string& where, int min = std::numeric_limits<int>::min(),
          int max = std::numeric_limits<int>::max()) {
    if (!v.is_number_integer()) Fail(where, "expected an integer");
    // Above 2^63 the value is held unsigned; read as int64 it would wrap.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        Fail(where, "out of range");
    }
    // The value is compared in 64 bits and narrowed only once it is known to fit an int.
    auto n = v.get<std::int64_t>();
    if (n < min || n > max) Fail(where, "out of range");
    return static_cast<int>(n);
}

std::string AsString(const json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "expected a string");
    return v.get<std::string>();
}

const json& AsObject(const json& v, const std::string& where) {
    if (!v.is_object()) Fail(where, "expected an object");
    return v;
}

bool IsComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

// The index found is used directly as the position in Card's texts or numbers, so the key lists
// must stay in the order of TextField and NumberField.
template <std::size_t N>
std::optional<std::size_t> KeyIndex(const std::array<const char*, N>& keys, const std::string& key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (key == keys[i]) return i;
    }
    return std::nullopt;
}

std::uint32_t AsColour(const json& v, const std::string& where) {
    std::string text = AsString(v, where);
    char* end = nullptr;
    // A text of the wrong length or without '#' never reaches strtoul, so end stays null and the
    // check below fails. For "#12345G" end stops at the G, which fails too.
    unsigned long rgb = text.size() == 7 && text[0] == '#' ? std::strtoul(text.c_str() + 1, &end, 16) : 0;
    if (!end || *end != '\0') Fail(where, "expected a colour \"#RRGGBB\"");
    return static_cast<std::uint32_t>(rgb);
}

// Without a say of the scenario, a card's photo follows from its number and name.
Photo DerivedPhoto(const Card& card) {
    // The hash of the number is the starting value for the hash of the name, so a change in either
    // gives another photo.
    std::uint64_t h = HashText(card.Text(TextField::name), HashText(card.Text(TextField::idNum)));
    Generator g(h);
    // Gives 0x80 to 0xDF for a channel, which keeps the background light.
    auto pastel = [&] { return 0x80u + static_cast<std::uint32_t>(g.Next() % 0x60u); };
    return Photo{pastel() << 16 | pastel() << 8 | pastel(), static_cast<std::uint32_t>(h)};
}

// True asks for the derived photo and false for none. An object starts from the derived photo and
// replaces just the parts it names, so a background alone keeps the derived seed.
std::optional<Photo> ParsePhoto(const json& v, const Card& card, const std::string& where) {
    if (v.is_boolean()) return v.get<bool>() ? std::optional<Photo>(DerivedPhoto(card)) : std::nullopt;
    Photo photo = DerivedPhoto(card);
    for (const auto& [key, value] : AsObject(v, where).items()) {
        std::string at = where + "." + key;
        if (key == "background")
            photo.background = AsColour(value, at);
        else if (key == "seed")
            photo.seed = static_cast<std::uint32_t>(AsInt(value, at));
        else if (!IsComment(key))
            Fail(at, "unknown field");
    }
    return photo;
}

// True means 1024, the same as a card that doesn't mention its fingerprint, and false means 0, no
// fingerprint.
int ParseFingerprint(const json& v, const std::string& where) {
    if (v.is_boolean()) return v.get<bool>() ? 1024 : 0;
    return AsInt(v, where, 0, kMaxFingerprint);
}

Card ParseCard(const json& j, const std::string& where) {
    Card card;
    bool typed = false;
    // Points into j, which outlives this call, so nothing is copied.
    const json* photo = nullptr;
    for (const auto& [key, value] : AsObject(j, where).items()) {
        std::string at = where + "." + key;
        if (key == "type") {
            card.type = AsInt(value, at);
            typed = true;
        } else if (key == "fingerprint") {
            card.fingerprintSize = ParseFingerprint(value, at);
        } else if (key == "photo") {
            photo = &value;  // after the fields it may derive from
        } else if (auto t = KeyIndex(kTextKeys, key)) {
            card.texts[*t] = AsString(value, at);
        } else if (auto n = KeyIndex(kNumberKeys, key)) {
            card.numbers[*n] = AsInt(value, at);
        } else if (!IsComment(key)) {
            Fail(at, "unknown field");
        }
    }
    if (!typed) Fail(where, "a card needs a type");
    // A card without a photo key still gets a photo; it takes an explicit false to leave it out.
    card.photo = photo ? ParsePhoto(*photo, card, where + ".photo") : DerivedPhoto(card);
    return card;
}

// Null stands for an empty reader. With two cards, 0 and 1 pass and 2 is refused.
std::optional<int> ParseCardIndex(const json& v, std::size_t cards, const std::string& where) {
    if (v.is_null()) return std::nullopt;
    int i = AsInt(v, where, 0);
    if (static_cast<std::size_t>(i) >= cards) Fail(where, "no such card");
    return i;
}

ReaderPlan ParseReader(const json& v, std::size_t cards) {
    ReaderPlan plan;
    if (!v.is_object()) {
        // The short form, an index or null, is a single step of 0 ms. As the plan doesn't loop,
        // PresenceAt runs past it and stays on it for good.
        plan.steps = {Step{ParseCardIndex(v, cards, "reader"), 0}};
        return plan;
    }
    // A new plan already holds one default step. It has to go, or it would come before the
    // timeline's own steps and hide a missing timeline from the check at the end.
    plan.steps.clear();
    for (const auto& [key, value] : v.items()) {
        std::string at = "reader." + key;
        if (key == "loop") {
            if (!value.is_boolean()) Fail(at, "expected true or false");
            plan.loop = value.get<bool>();
        } else if (key == "startsAtPoll") {
            if (value.is_boolean()) {
                plan.startsAtPoll = value.get<bool>();
            } else if (value.is_number_integer()) {
                plan.startsAtPoll = true;
                // A number switches startsAtPoll on and sets the quiet time as well; 0 is refused.
                plan.quietMs = AsInt(value, at, 1);
            } else {
                Fail(at, "expected true, false or the ms of quiet after which it starts again");
            }
        } else if (key == "timeline") {
            if (!value.is_array() || value.empty()) Fail(at, "expected a list of steps");
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string step = at + "[" + std::to_string(i) + "]";
                const json& s = AsObject(value[i], step);
                Step parsed;
                // Step.ms is 0 by default, so a flag is needed to tell a missing ms from a written
                // 0.
                bool timed = false;
                for (const auto& [k, field] : s.items()) {
                    if (k == "card") {
                        parsed.card = ParseCardIndex(field, cards, step + ".card");
                    } else if (k == "ms") {
                        parsed.ms = AsInt(field, step + ".ms", 0), timed = true;
                    } else if (k == "unplugged") {
                        if (!field.is_boolean()) Fail(step + ".unplugged", "expected true or false");
                        parsed.unplugged = field.get<bool>();
                    } else if (!IsComment(k)) {
                        Fail(step + "." + k, "unknown field");
                    }
                }
                if (!timed) Fail(step, "a step needs its ms");
                // Nothing of a card can be seen through a reader that is gone.
                if (parsed.unplugged && parsed.card) Fail(step, "an unplugged reader shows no card");
                plan.steps.push_back(parsed);
            }
        } else if (!IsComment(key)) {
            Fail(at, "unknown field");
        }
    }
    if (plan.steps.empty()) Fail("reader", "needs a card, null or a timeline");
    // Summed in 64 bits, since many steps of up to the largest int would overflow an int.
    // PresenceAt can't loop over a total of 0 and would stay on the last step, so such a plan is
    // refused rather than quietly not looping.
    std::int64_t total = 0;
    for (const Step& s : plan.steps) total += s.ms;
    if (plan.loop && total == 0) Fail("reader.loop", "a looping timeline needs some ms");
    return plan;
}

// min is the lowest value allowed: results may be any int, while delays start at 0.
std::vector<std::pair<Entry, int>> ParseEntryInts(const json& v, const std::string& where, int min) {
    std::vector<std::pair<Entry, int>> out;
    for (const auto& [key, value] : AsObject(v, where).items()) {
        std::string at = where + "." + key;
        auto entry = FindEntry(key);
        if (!entry) Fail(at, "no such entry point");
        out.emplace_back(*entry, AsInt(value, at, min));
    }
    return out;
}

Scenario Parse(const json& j) {
    Scenario s;
    s.samId = kDefaultSamId;
    // Must come first, since the code below looks up named keys, which only an object has.
    AsObject(j, "scenario");
    if (auto cards = j.find("cards"); cards != j.end()) {
        if (!cards->is_array()) Fail("cards", "expected a list of cards");
        for (std::size_t i = 0; i < cards->size(); ++i) {
            s.cards.push_back(ParseCard((*cards)[i], "cards[" + std::to_string(i) + "]"));
        }
    }
    // Without a reader key, card 0 lies on the reader throughout, or nothing when there are no
    // cards.
    auto reader = j.find("reader");
    s.reader = reader != j.end() ? ParseReader(*reader, s.cards.size())
                                 : ParseReader(s.cards.empty() ? json() : json(0), s.cards.size());
    for (const auto& [key, value] : j.items()) {
        // Cards and reader were read above in the order they depend on; this loop follows the
        // object's own key order, which can't promise that.
        if (key == "cards" || key == "reader" || IsComment(key)) continue;
        if (key == "samId") {
            s.samId = AsString(value, key);
        } else if (key == "tempDir") {
            s.tempDir = AsString(value, key);
        } else if (key == "port") {
            std::string port = AsString(value, key);
            if (port != "ok" && port != "fail") Fail(key, "expected \"ok\" or \"fail\"");
            s.portFails = port == "fail";
        } else if (key == "leavesOldFiles") {
            if (!value.is_boolean()) Fail(key, "expected true or false");
            s.leavesOldFiles = value.get<bool>();
        } else if (key == "results") {
            s.results = ParseEntryInts(value, key, std::numeric_limits<int>::min());
        } else if (key == "delays") {
            s.delays = ParseEntryInts(value, key, 0);
        } else {
            Fail(key, "unknown field");
        }
    }
    return s;
}

// "line 3, column 7: unexpected end of input" for a text that is not
// JSON, in place of the parser's own message with its internal codes.
std::string SyntaxError(std::string_view text, const json::parse_error& e) {
    // e.byte counts from 1, and 0 means no position. The cap keeps the loop inside the text when
    // the error lies at its end.
    std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') ++line, lineStart = i + 1;
    }
    std::string where = "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    // "... syntax error while parsing value - invalid literal; last read: 'tru'"
    std::string message = e.what();
    // Keeps what follows the dash, less the quoted input: "invalid literal" in the example above.
    // Without a dash the position alone is returned.
    auto dash = message.find(" - ");
    if (dash == std::string::npos) return where;
    std::string detail = message.substr(dash + 3);
    auto lastRead = detail.find("; last read:");
    if (lastRead != std::string::npos) detail.erase(lastRead);
    return where + ": " + detail;
}

}  // namespace

// The text is parsed first and its content checked second, so the message tells broken JSON from
// JSON that is no valid scenario. On success error is left as it was.
std::optional<Scenario> ParseScenario(std::string_view text, std::string& error) {
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        error = "not valid JSON: " + SyntaxError(text, e);
        return std::nullopt;
    } catch (const json::exception&) {
        error = "not valid JSON";
        return std::nullopt;
    }
    try {
        return Parse(parsed);
    } catch (const Invalid& e) {
        // e.what() already holds the path and the reason from Fail.
        error = std::string("not a valid scenario: ") + e.what();
    } catch (const json::exception&) {
        error = "not a valid scenario";
    }
    return std::nullopt;
}

}  // namespace termb
