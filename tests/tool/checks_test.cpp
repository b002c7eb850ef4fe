// The card's checks on their own: check digits, dates, expiry and age on
// a given day, and what they make of whole cards.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "idcard/checks.h"
#include "recogn.h"

using idcard::Date;

namespace {

// The answer has three values: right, wrong, or none when the number doesn't have 18 characters.
// For 440304198506120035 the first 17 digits, weighted 7 9 10 5 8 4 2 1 6 3 7 9 10 5 8 4 2, sum to
// 249; 249 mod 11 is 7, and (12 - 7) mod 11 gives the last digit, 5. A result of 10 is written X,
// as for 11010519491231002X, whose sum 167 leaves 2.
TEST(ChecksTest, IdNumberCheckDigit) {
    struct Case {
        const char* number;
        std::optional<bool> valid;
    };
    // Length counts characters, not bytes: the fullwidth X row is 20 bytes long and still gets
    // false, where a byte count would give no answer.
    const Case cases[] = {
        {"440304198506120035", true},
        {"11010519491231002X", true},
        {"11010519491231002x", true},   // lower-case x is X
        {"110105194912310021", false},  // X expected
        {"440304198506120036", false},
        {"440304200104090037", false},  // the example card with the wrong digit
        {"44030419850612003X", false},
        {"4403041985061200A5", false},  // a letter among the first 17
        {"X40304198506120035", false},
        {"44030419850612003\xEF\xBC\xB8", false},  // fullwidth X: 18 characters, but no X
        {"440304850612003", std::nullopt},         // 15 characters: no check digit
        {"4403041985061200351", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(idcard::IdNumberValid(c.number), c.valid);
    }
}

// A date needs all three parts, made of digits alone: exactly four for the year, one or two for
// month and day. The day must then exist in that month, so 29 February passes in 2000 but not in
// 1900, a century year not divisible by 400.
TEST(ChecksTest, DatesAreRealCalendarDates) {
    struct Case {
        std::optional<std::string> year, month, day;
        std::optional<std::string> iso;
    };
    const Case cases[] = {
        {"1985", "6", "12", "1985-06-12"},   // numbers, as table A's birth date
        {"2035", "07", "20", "2035-07-20"},  // slices of YYYYMMDD
        {"2024", "02", "29", "2024-02-29"},
        {"2000", "02", "29", "2000-02-29"},
        {"1900", "02", "29", std::nullopt},
        {"2023", "02", "29", std::nullopt},
        {"2023", "04", "31", std::nullopt},
        {"2023", "12", "31", "2023-12-31"},
        {"2023", "13", "01", std::nullopt},
        {"2023", "00", "10", std::nullopt},
        {"2023", "01", "00", std::nullopt},
        {"\xE9\x95\xBF\xE6\x9C\x9F", "", "", std::nullopt},  // 长期: long-term, no date
        {"985", "6", "12", std::nullopt},
        {"19850", "6", "12", std::nullopt},
        {"1985", "006", "12", std::nullopt},
        {"1985", "-1", "12", std::nullopt},
        {"1985", " 6", "12", std::nullopt},
        {"1985", "6", std::nullopt, std::nullopt},
        {std::nullopt, "6", "12", std::nullopt},
        {"198a", "6", "12", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year.value_or("(none)") + "/" + c.month.value_or("(none)") + "/" + c.day.value_or("(none)"));
        auto date = idcard::DateOf(c.year, c.month, c.day);
        // Comparing the ISO text also covers the padding: month "6" must come out as "06". Parts
        // that make no date have to give no value at all, not some default date.
        EXPECT_EQ(date ? std::optional<std::string>(idcard::IsoText(*date)) : std::nullopt, c.iso);
    }
}

// The last valid day itself still counts as valid. The two rows in other years show that the year
// decides before month and day: 31 December 2025 is not past 15 March 2026, though its month and
// day are later.
TEST(ChecksTest, ExpiredOnlyAfterTheLastValidDay) {
    const Date until{2026, 3, 15};
    EXPECT_FALSE(idcard::Expired(until, Date{2026, 3, 14}));
    EXPECT_FALSE(idcard::Expired(until, Date{2026, 3, 15}));
    EXPECT_TRUE(idcard::Expired(until, Date{2026, 3, 16}));
    EXPECT_TRUE(idcard::Expired(until, Date{2027, 1, 1}));
    EXPECT_FALSE(idcard::Expired(until, Date{2025, 12, 31}));
}

// Age is the difference of the years, less one while this year's birthday is still to come: 2026 -
// 1985 is 41, but on 11 June the birthday of the 12th is a day away, so 40. A birth date after
// today gives no age, not a negative one.
TEST(ChecksTest, AgeInWholeYears) {
    struct Case {
        Date birth, today;
        std::optional<int> age;
    };
    const Case cases[] = {
        {{1985, 6, 12}, {2026, 6, 11}, 40},
        {{1985, 6, 12}, {2026, 6, 12}, 41},
        {{1985, 6, 12}, {2026, 12, 1}, 41},
        {{1985, 6, 12}, {2026, 1, 20}, 40},
        {{2026, 6, 12}, {2026, 6, 12}, 0},  // born today
        {{2026, 6, 13}, {2026, 6, 12}, std::nullopt},
        // Born on 29 February: a year older on 1 March in other years.
        {{2004, 2, 29}, {2023, 2, 28}, 18},
        {{2004, 2, 29}, {2023, 3, 1}, 19},
        {{2004, 2, 29}, {2024, 2, 28}, 19},
        {{2004, 2, 29}, {2024, 2, 29}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(idcard::IsoText(c.birth) + " on " + idcard::IsoText(c.today));
        EXPECT_EQ(idcard::AgeOn(c.birth, c.today), c.age);
    }
}

// A card of table A or B with the given fields, by key.
idcard::Card CardWith(int type, std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    // Fields not named in the list stay as a new Card has them, which is how the cases below leave
    // out a birth date or an ID number.
    idcard::Card card;
    card.type = type;
    // The type picks the table, and a key's position in that table is the index of its value in
    // the card's fields, so the same key may land elsewhere for another type. A key that the table
    // lacks sets nothing.
    const idcard::FieldTable& table = idcard::TableFor(type);
    for (const auto& [key, value] : values) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (std::string(table[i].key) == key) card.fields[i] = value;
        }
    }
    return card;
}

TEST(ChecksTest, WholeCardsAsJsonAndText) {
    // A fixed day puts the cases right at the limits: the first card is valid until today and its
    // holder's birthday is tomorrow, while the second ran out yesterday and its holder turns 41
    // today.
    const Date today{2026, 6, 12};
    struct Case {
        const char* name;
        idcard::Card card;
        const char* json;
        const char* text;
    };
    // The birth date comes from the birth fields, not from the digits inside the ID number: the
    // first card's number holds 19850612, but its birth_day of 13 gives 1985-06-13 and age 40. The
    // long-term card has such digits too, yet without birth fields its age is null. Long-term
    // counts as not expired although there is no valid_until date, whereas the year "20" is
    // neither a date nor long-term, so expiry stays unknown.
    const Case cases[] = {
        {"resident card, table A",
         CardWith(RECOGN_CARD_RESIDENT, {{"id_number", "440304198506120035"},
                                         {"birth_year", "1985"},
                                         {"birth_month", "6"},
                                         {"birth_day", "13"},
                                         {"valid_from_year", "2015"},
                                         {"valid_from_month", "07"},
                                         {"valid_from_day", "20"},
                                         {"valid_until_year", "2026"},
                                         {"valid_until_month", "06"},
                                         {"valid_until_day", "12"}}),
         R"({"id_number_valid":true,"expired":false,"age":40,"long_term":false,"birth_date":"1985-06-13",)"
         R"("valid_from":"2015-07-20","valid_until":"2026-06-12"})",
         "Checks: ID number check digit right; valid until 2026-06-12, not expired; age 40"},
        {"expired permanent-residence card, table B, 15 characters",
         CardWith(RECOGN_CARD_PERMANENT_RESIDENCE, {{"id_number", "USA440385061208"},
                                                    {"birth_year", "1985"},
                                                    {"birth_month", "6"},
                                                    {"birth_day", "12"},
                                                    {"valid_until_year", "2026"},
                                                    {"valid_until_month", "06"},
                                                    {"valid_until_day", "11"}}),
         R"({"id_number_valid":null,"expired":true,"age":41,"long_term":false,"birth_date":"1985-06-12",)"
         R"("valid_from":null,"valid_until":"2026-06-11"})",
         "Checks: ID number without check digit; valid until 2026-06-11, expired; age 41"},
        {"long-term card, wrong digit",
         CardWith(RECOGN_CARD_RESIDENT, {{"id_number", "440304198506120036"},
                                         {"valid_until_year", "\xE9\x95\xBF\xE6\x9C\x9F"},
                                         {"valid_until_month", ""},
                                         {"valid_until_day", ""}}),
         R"({"id_number_valid":false,"expired":false,"age":null,"long_term":true,"birth_date":null,)"
         R"("valid_from":null,"valid_until":null})",
         "Checks: ID number check digit wrong; valid long-term, not expired; age unknown"},
        {"nothing to tell", CardWith(RECOGN_CARD_HMT_RESIDENCE, {{"valid_until_year", "20"}}),
         R"({"id_number_valid":null,"expired":null,"age":null,"long_term":false,"birth_date":null,)"
         R"("valid_from":null,"valid_until":null})",
         "Checks: ID number without check digit; valid-until date unknown; age unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        idcard::CardChecks checks = idcard::ChecksOf(c.card, today);
        // The dumped string is compared whole, so the order of the keys matters, and an unknown
        // value must appear as null, not be left out.
        EXPECT_EQ(idcard::ChecksJson(checks).dump(), c.json);
        // The text is built from the same checks but tells less: a missing ID number and one of 15
        // characters both read as without check digit.
        EXPECT_EQ(idcard::ChecksText(checks), c.text);
    }
}

}  // namespace
