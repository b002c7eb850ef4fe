/*
 * Gives the fields of a card their keys and labels, by position, and picks the layout that fits a
 * card type. Two layouts share the same length but not the same order, so a position means nothing
 * until the type is known.
 */
#include "idcard/field_tables.h"

namespace idcard {
namespace {

// Row i describes the library's index i + 1, so the order is fixed: id_number is index 8 here but
// 4 in table B. Moving a row would put its label on another field's value.
const FieldTable kTableA = {{
    {"name", "Name"},
    {"sex", "Sex"},
    {"nation", "Nation"},
    {"birth_year", "Birth year", true},
    {"birth_month", "Birth month", true},
    {"birth_day", "Birth day", true},
    {"address", "Address"},
    {"id_number", "ID number"},
    {"issuing_authority", "Issuing authority"},
    {"valid_from_year", "Valid from, year"},
    {"valid_from_month", "Valid from, month"},
    {"valid_from_day", "Valid from, day"},
    {"valid_until_year", "Valid until, year"},
    {"valid_until_month", "Valid until, month"},
    {"valid_until_day", "Valid until, day"},
    {"sam_id", "SAM id"},
    {"pass_number", "Pass number"},
    {"issue_count", "Issue count", true},
}};

// The birth date comes after the validity dates here, at 13 to 15, and not at 4 to 6 as in table
// A.
const FieldTable kTableB = {{
    {"name", "Name"},
    {"name_again", "Name (again)"},
    {"sex", "Sex"},
    {"id_number", "ID number"},
    {"nationality", "Nationality"},
    {"chinese_name", "Chinese name"},
    {"valid_from_year", "Valid from, year"},
    {"valid_from_month", "Valid from, month"},
    {"valid_from_day", "Valid from, day"},
    {"valid_until_year", "Valid until, year"},
    {"valid_until_month", "Valid until, month"},
    {"valid_until_day", "Valid until, day"},
    {"birth_year", "Birth year", true},
    {"birth_month", "Birth month", true},
    {"birth_day", "Birth day", true},
    {"unknown", "Unknown (constant)"},
    {"issuing_authority", "Issuing authority"},
    {"card_kind", "Card kind"},
}};

}  // namespace

// Any other type, 0 included, gets table A. TableLetter makes the same choice and has to change
// with it.
const FieldTable& TableFor(int cardType) { return cardType == RECOGN_CARD_PERMANENT_RESIDENCE ? kTableB : kTableA; }

const char* TableLetter(int cardType) { return cardType == RECOGN_CARD_PERMANENT_RESIDENCE ? "B" : "A"; }

const char* CardKind(int cardType) {
    switch (cardType) {
        case RECOGN_CARD_RESIDENT: return "resident identity card";
        case RECOGN_CARD_PERMANENT_RESIDENCE: return "permanent-residence card";
        case RECOGN_CARD_HMT_RESIDENCE: return "residence permit (Hong Kong, Macao, Taiwan)";
    }
    // Reached for 0 and unknown numbers, which TableFor still gives a table.
    return "unknown card";
}

}  // namespace idcard
