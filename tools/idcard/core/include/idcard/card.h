// The card read last, as the host API hands it out: every field of its
// table, and the card type told from the fields themselves.
#ifndef IDCARD_CARD_H
#define IDCARD_CARD_H

#include <array>
#include <optional>
#include <string>

#include "idcard/field_tables.h"

namespace idcard {

struct Card {
    // 1, 2 or 3; 0 when the library gave no field at all.
    int type = 0;
    // Row i is index i + 1, in UTF-8; nothing where GetIdCardData says -1,
    // nor for a number field the card does not carry (its text "-1").
    std::array<std::optional<std::string>, kFieldCount> fields;
};

// The field of the card's table named `key` (as in field_tables.cpp);
// nothing when the card has no value there or its table no such field.
std::optional<std::string> FieldByKey(const Card& card, const char* key);

// True for a card valid without end: its valid-until date is a word (such
// as 长期, "long term") instead of YYYYMMDD. recogn gives such a date whole
// at the year index, with empty month and day.
bool LongTerm(const Card& card);

// One field as raw bytes (the ANSI code page): size query, then copy.
std::optional<std::string> RawField(int index);

// Queries all 18 indexes of the card read last. Safe inside the detection
// callback: it only calls GetIdCardData.
Card QueryCard();

// The card type from the raw fields. Only table B has constants at 16 and
// 18: "Unknow", and the six GBK bytes of its card kind. Table A gives the
// SAM id at 16 and a number at 18, so the pair tells the tables apart.
// Within table A, only type 3 carries a pass number (17) and an issue
// count (18; "-1" on type 1).
int CardTypeOf(const std::optional<std::string>& index16, const std::optional<std::string>& index17,
               const std::optional<std::string>& index18, bool anyField);

}  // namespace idcard

#endif
