// What the desk may want to know of a card, computed from its fields as the
// library hands them out: whether the ID number's check digit is right, its
// dates as real calendar dates, whether it has expired and the holder's age
// on a given day. Information only: nothing here refuses a card.
#ifndef IDCARD_CHECKS_H
#define IDCARD_CHECKS_H

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "idcard/card.h"

namespace idcard {

struct Date {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
};
bool operator==(const Date& a, const Date& b);
bool operator<(const Date& a, const Date& b);

// The ISO 7064 MOD 11-2 check digit of an 18-character ID number: true when
// its 18th character is the one its first 17 digits call for (a lower-case
// x taken as X), false when it is not or when the first 17 are not all
// ASCII digits; nothing for a number of another length, which has none.
std::optional<bool> IdNumberValid(const std::string& number);

// A date from year, month and day texts of ASCII digits (a year of four, a
// month and day of one or two) when they form a real calendar date.
std::optional<Date> DateOf(const std::optional<std::string>& year, const std::optional<std::string>& month,
                           const std::optional<std::string>& day);
// "YYYY-MM-DD".
std::string IsoText(const Date& date);

// Valid through its last day: expired only from the day after.
bool Expired(const Date& validUntil, const Date& today);
// Whole years from birth to today; nothing for a birth after today. A
// holder born on 29 February turns a year older on 1 March in other years.
std::optional<int> AgeOn(const Date& birth, const Date& today);

// Today on this machine's clock, in its local time zone.
Date LocalToday();

struct CardChecks {
    std::optional<bool> idNumberValid;
    std::optional<bool> expired;  // false for a long-term card
    std::optional<int> age;
    bool longTerm = false;
    std::optional<Date> birthDate;
    std::optional<Date> validFrom;
    std::optional<Date> validUntil;  // nothing for a long-term card
};
CardChecks ChecksOf(const Card& card, const Date& today);

// {"id_number_valid", "expired", "age", "long_term", "birth_date",
// "valid_from", "valid_until"}, null where the fields do not tell.
nlohmann::ordered_json ChecksJson(const CardChecks& checks);
// "Checks: ID number check digit right; valid until 2040-01-01, not
// expired; age 36".
std::string ChecksText(const CardChecks& checks);

}  // namespace idcard

#endif
