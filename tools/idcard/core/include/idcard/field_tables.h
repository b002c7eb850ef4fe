// The two field tables of GetIdCardData: a JSON key and a label for every
// index, and what each card type is called.
#ifndef IDCARD_FIELD_TABLES_H
#define IDCARD_FIELD_TABLES_H

#include <array>

#include "recogn.h"

namespace idcard {

constexpr int kFieldCount = RECOGN_FIELD_MAX;

struct FieldName {
    const char* key;    // JSON name
    const char* label;  // shown in the text output
    // Given by the library as decimal text, "-1" when the card carries
    // none: such a field is shown as absent.
    bool number = false;
};

using FieldTable = std::array<FieldName, kFieldCount>;  // row i is index i + 1

// Table A for card types 1 and 3, table B for type 2.
const FieldTable& TableFor(int cardType);
// The table's letter, "A" or "B".
const char* TableLetter(int cardType);
// What the card type is called, e.g. "resident identity card".
const char* CardKind(int cardType);

}  // namespace idcard

#endif
