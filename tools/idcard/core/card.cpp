#include "idcard/card.h"

#include <algorithm>
#include <vector>

#include "idcard/card_text.h"
#include "os/text.h"
#include "recogn.h"

namespace idcard {
std::optional<std::string> RawField(int index) {
    int size = GetIdCardData(index, nullptr);
    if (size <= 0) return std::nullopt;
    std::vector<char> buf(static_cast<std::size_t>(size), '\0');
    if (GetIdCardData(index, buf.data()) != size) return std::nullopt;
    return std::string(buf.data(), static_cast<std::size_t>(size) - 1);
}

int CardTypeOf(const std::optional<std::string>& index16, const std::optional<std::string>& index17,
               const std::optional<std::string>& index18, bool anyField) {
    if (!anyField) return 0;
    if (index16 == RECOGN_B_UNKNOWN_TEXT && index18 == RECOGN_B_CARD_KIND_GBK) return RECOGN_CARD_PERMANENT_RESIDENCE;
    bool hmt = index17.has_value() || (index18 && *index18 != "-1");
    return hmt ? RECOGN_CARD_HMT_RESIDENCE : RECOGN_CARD_RESIDENT;
}

Card QueryCard() {
    std::array<std::optional<std::string>, kFieldCount> raw;
    bool any = false;
    for (int index = 1; index <= kFieldCount; ++index) {
        raw[static_cast<std::size_t>(index - 1)] = RawField(index);
        any = any || raw[static_cast<std::size_t>(index - 1)].has_value();
    }
    Card card;
    card.type = CardTypeOf(raw[RECOGN_A_SAM_ID - 1], raw[RECOGN_A_PASS_NUMBER - 1], raw[RECOGN_A_VISA_TIMES - 1], any);
    const FieldTable& table = TableFor(card.type);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (!raw[i] || (table[i].number && *raw[i] == "-1")) continue;
        // The card-kind constant is GBK on every system, not ANSI.
        bool gbk = card.type == RECOGN_CARD_PERMANENT_RESIDENCE && i + 1 == RECOGN_B_CARD_KIND;
        card.fields[i] = gbk ? GbkToUtf8(*raw[i]) : os::AnsiToValidUtf8(*raw[i]);
    }
    return card;
}

std::optional<std::string> FieldByKey(const Card& card, const char* key) {
    if (card.type == 0) return std::nullopt;
    const FieldTable& table = TableFor(card.type);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::string(table[i].key) == key) return card.fields[i];
    }
    return std::nullopt;
}

bool LongTerm(const Card& card) {
    const auto year = FieldByKey(card, "valid_until_year");
    const auto month = FieldByKey(card, "valid_until_month");
    const auto day = FieldByKey(card, "valid_until_day");
    if (!year || year->empty()) return false;
    const bool ascii =
        std::all_of(year->begin(), year->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && (!month || month->empty()) && (!day || day->empty());
}

}  // namespace idcard
