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

constexpr const char* kDefaultSamId = "05.01-20261223-0000001-1234567890";
constexpr int kMaxFingerprint = 65536;

struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Invalid(where + ": " + what); }

int asInt(const json& v, const std::string& where, int min = std::numeric_limits<int>::min(),
          int max = std::numeric_limits<int>::max()) {
    if (!v.is_number_integer()) fail(where, "expected an integer");
    // Above 2^63 the value is held unsigned; read as int64 it would wrap.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        fail(where, "out of range");
    }
    auto n = v.get<std::int64_t>();
    if (n < min || n > max) fail(where, "out of range");
    return static_cast<int>(n);
}

std::string asString(const json& v, const std::string& where) {
    if (!v.is_string()) fail(where, "expected a string");
    return v.get<std::string>();
}

const json& asObject(const json& v, const std::string& where) {
    if (!v.is_object()) fail(where, "expected an object");
    return v;
}

bool isComment(const std::string& key) { return !key.empty() && key[0] == '_'; }

template <std::size_t N>
std::optional<std::size_t> keyIndex(const std::array<const char*, N>& keys, const std::string& key) {
    for (std::size_t i = 0; i < N; ++i) {
        if (key == keys[i]) return i;
    }
    return std::nullopt;
}

std::uint32_t asColour(const json& v, const std::string& where) {
    std::string text = asString(v, where);
    char* end = nullptr;
    unsigned long rgb = text.size() == 7 && text[0] == '#' ? std::strtoul(text.c_str() + 1, &end, 16) : 0;
    if (!end || *end != '\0') fail(where, "expected a colour \"#RRGGBB\"");
    return static_cast<std::uint32_t>(rgb);
}

// Without a say of the scenario, a card's photo follows from its number and name.
Photo derivedPhoto(const Card& card) {
    std::uint64_t h = hashText(card.text(TextField::name), hashText(card.text(TextField::idNum)));
    Generator g(h);
    auto pastel = [&] { return 0x80u + static_cast<std::uint32_t>(g.next() % 0x60u); };
    return Photo{pastel() << 16 | pastel() << 8 | pastel(), static_cast<std::uint32_t>(h)};
}

std::optional<Photo> parsePhoto(const json& v, const Card& card, const std::string& where) {
    if (v.is_boolean()) return v.get<bool>() ? std::optional<Photo>(derivedPhoto(card)) : std::nullopt;
    Photo photo = derivedPhoto(card);
    for (const auto& [key, value] : asObject(v, where).items()) {
        std::string at = where + "." + key;
        if (key == "background")
            photo.background = asColour(value, at);
        else if (key == "seed")
            photo.seed = static_cast<std::uint32_t>(asInt(value, at));
        else if (!isComment(key))
            fail(at, "unknown field");
    }
    return photo;
}

int parseFingerprint(const json& v, const std::string& where) {
    if (v.is_boolean()) return v.get<bool>() ? 1024 : 0;
    return asInt(v, where, 0, kMaxFingerprint);
}

Card parseCard(const json& j, const std::string& where) {
    Card card;
    bool typed = false;
    const json* photo = nullptr;
    for (const auto& [key, value] : asObject(j, where).items()) {
        std::string at = where + "." + key;
        if (key == "type") {
            card.type = asInt(value, at);
            typed = true;
        } else if (key == "fingerprint") {
            card.fingerprintSize = parseFingerprint(value, at);
        } else if (key == "photo") {
            photo = &value;  // after the fields it may derive from
        } else if (auto t = keyIndex(kTextKeys, key)) {
            card.texts[*t] = asString(value, at);
        } else if (auto n = keyIndex(kNumberKeys, key)) {
            card.numbers[*n] = asInt(value, at);
        } else if (!isComment(key)) {
            fail(at, "unknown field");
        }
    }
    if (!typed) fail(where, "a card needs a type");
    card.photo = photo ? parsePhoto(*photo, card, where + ".photo") : derivedPhoto(card);
    return card;
}

std::optional<int> parseCardIndex(const json& v, std::size_t cards, const std::string& where) {
    if (v.is_null()) return std::nullopt;
    int i = asInt(v, where, 0);
    if (static_cast<std::size_t>(i) >= cards) fail(where, "no such card");
    return i;
}

ReaderPlan parseReader(const json& v, std::size_t cards) {
    ReaderPlan plan;
    if (!v.is_object()) {
        plan.steps = {Step{parseCardIndex(v, cards, "reader"), 0}};
        return plan;
    }
    plan.steps.clear();
    for (const auto& [key, value] : v.items()) {
        std::string at = "reader." + key;
        if (key == "loop") {
            if (!value.is_boolean()) fail(at, "expected true or false");
            plan.loop = value.get<bool>();
        } else if (key == "startsAtPoll") {
            if (value.is_boolean()) {
                plan.startsAtPoll = value.get<bool>();
            } else if (value.is_number_integer()) {
                plan.startsAtPoll = true;
                plan.quietMs = asInt(value, at, 1);
            } else {
                fail(at, "expected true, false or the ms of quiet after which it starts again");
            }
        } else if (key == "timeline") {
            if (!value.is_array() || value.empty()) fail(at, "expected a list of steps");
            for (std::size_t i = 0; i < value.size(); ++i) {
                std::string step = at + "[" + std::to_string(i) + "]";
                const json& s = asObject(value[i], step);
                Step parsed;
                bool timed = false;
                for (const auto& [k, field] : s.items()) {
                    if (k == "card") {
                        parsed.card = parseCardIndex(field, cards, step + ".card");
                    } else if (k == "ms") {
                        parsed.ms = asInt(field, step + ".ms", 0), timed = true;
                    } else if (k == "unplugged") {
                        if (!field.is_boolean()) fail(step + ".unplugged", "expected true or false");
                        parsed.unplugged = field.get<bool>();
                    } else if (!isComment(k)) {
                        fail(step + "." + k, "unknown field");
                    }
                }
                if (!timed) fail(step, "a step needs its ms");
                // Nothing of a card can be seen through a reader that is gone.
                if (parsed.unplugged && parsed.card) fail(step, "an unplugged reader shows no card");
                plan.steps.push_back(parsed);
            }
        } else if (!isComment(key)) {
            fail(at, "unknown field");
        }
    }
    if (plan.steps.empty()) fail("reader", "needs a card, null or a timeline");
    std::int64_t total = 0;
    for (const Step& s : plan.steps) total += s.ms;
    if (plan.loop && total == 0) fail("reader.loop", "a looping timeline needs some ms");
    return plan;
}

std::vector<std::pair<Entry, int>> parseEntryInts(const json& v, const std::string& where, int min) {
    std::vector<std::pair<Entry, int>> out;
    for (const auto& [key, value] : asObject(v, where).items()) {
        std::string at = where + "." + key;
        auto entry = findEntry(key);
        if (!entry) fail(at, "no such entry point");
        out.emplace_back(*entry, asInt(value, at, min));
    }
    return out;
}

Scenario parse(const json& j) {
    Scenario s;
    s.samId = kDefaultSamId;
    asObject(j, "scenario");
    if (auto cards = j.find("cards"); cards != j.end()) {
        if (!cards->is_array()) fail("cards", "expected a list of cards");
        for (std::size_t i = 0; i < cards->size(); ++i) {
            s.cards.push_back(parseCard((*cards)[i], "cards[" + std::to_string(i) + "]"));
        }
    }
    auto reader = j.find("reader");
    s.reader = reader != j.end() ? parseReader(*reader, s.cards.size())
                                 : parseReader(s.cards.empty() ? json() : json(0), s.cards.size());
    for (const auto& [key, value] : j.items()) {
        if (key == "cards" || key == "reader" || isComment(key)) continue;
        if (key == "samId") {
            s.samId = asString(value, key);
        } else if (key == "tempDir") {
            s.tempDir = asString(value, key);
        } else if (key == "port") {
            std::string port = asString(value, key);
            if (port != "ok" && port != "fail") fail(key, "expected \"ok\" or \"fail\"");
            s.portFails = port == "fail";
        } else if (key == "leavesOldFiles") {
            if (!value.is_boolean()) fail(key, "expected true or false");
            s.leavesOldFiles = value.get<bool>();
        } else if (key == "results") {
            s.results = parseEntryInts(value, key, std::numeric_limits<int>::min());
        } else if (key == "delays") {
            s.delays = parseEntryInts(value, key, 0);
        } else {
            fail(key, "unknown field");
        }
    }
    return s;
}

// "line 3, column 7: unexpected end of input" for a text that is not
// JSON, in place of the parser's own message with its internal codes.
std::string syntaxError(std::string_view text, const json::parse_error& e) {
    std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') ++line, lineStart = i + 1;
    }
    std::string where = "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
    // "... syntax error while parsing value - invalid literal; last read: 'tru'"
    std::string message = e.what();
    auto dash = message.find(" - ");
    if (dash == std::string::npos) return where;
    std::string detail = message.substr(dash + 3);
    auto lastRead = detail.find("; last read:");
    if (lastRead != std::string::npos) detail.erase(lastRead);
    return where + ": " + detail;
}

}  // namespace

std::optional<Scenario> parseScenario(std::string_view text, std::string& error) {
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        error = "not valid JSON: " + syntaxError(text, e);
        return std::nullopt;
    } catch (const json::exception&) {
        error = "not valid JSON";
        return std::nullopt;
    }
    try {
        return parse(parsed);
    } catch (const Invalid& e) {
        error = std::string("not a valid scenario: ") + e.what();
    } catch (const json::exception&) {
        error = "not a valid scenario";
    }
    return std::nullopt;
}

}  // namespace termb
