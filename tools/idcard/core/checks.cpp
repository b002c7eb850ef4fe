#include "idcard/checks.h"

#include <cstdio>
#include <ctime>
#include <tuple>

#include "os/wall_clock.h"

namespace idcard {

bool operator==(const Date& a, const Date& b) {
    return std::tie(a.year, a.month, a.day) == std::tie(b.year, b.month, b.day);
}
bool operator<(const Date& a, const Date& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters of a UTF-8 text (its bytes that do not continue one).
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A text of 1 to `most` ASCII digits (exactly `most` when `exact`).
std::optional<int> Digits(const std::optional<std::string>& text, std::size_t most, bool exact) {
    if (!text || text->empty() || text->size() > most || (exact && text->size() != most)) return std::nullopt;
    int value = 0;
    for (char c : *text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

nlohmann::ordered_json DateJson(const std::optional<Date>& date) {
    return date ? nlohmann::ordered_json(IsoText(*date)) : nlohmann::ordered_json();
}

template <typename T>
nlohmann::ordered_json OrNull(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

}  // namespace

std::optional<bool> IdNumberValid(const std::string& number) {
    if (CharacterCount(number) != 18) return std::nullopt;
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        if (!IsDigit(number[i])) return false;
        sum += (number[i] - '0') * kWeights[i];
    }
    // 18 characters, the first 17 one byte each: the 18th may still be
    // more than one byte, and then it is no check character.
    if (number.size() != 18) return false;
    char check = number[17] == 'x' ? 'X' : number[17];
    return check == "10X98765432"[sum % 11];
}

std::optional<Date> DateOf(const std::optional<std::string>& year, const std::optional<std::string>& month,
                           const std::optional<std::string>& day) {
    auto y = Digits(year, 4, true);
    auto m = Digits(month, 2, false);
    auto d = Digits(day, 2, false);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > DaysInMonth(*y, *m)) return std::nullopt;
    return Date{*y, *m, *d};
}

std::string IsoText(const Date& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

bool Expired(const Date& validUntil, const Date& today) { return validUntil < today; }

std::optional<int> AgeOn(const Date& birth, const Date& today) {
    if (today < birth) return std::nullopt;
    int years = today.year - birth.year;
    if (std::tie(today.month, today.day) < std::tie(birth.month, birth.day)) --years;
    return years;
}

Date LocalToday() {
    os::ZonedTime local = os::ZonedTimeOf(std::time(nullptr));
    return Date{local.fields.tm_year + 1900, local.fields.tm_mon + 1, local.fields.tm_mday};
}

CardChecks ChecksOf(const Card& card, const Date& today) {
    CardChecks checks;
    if (auto number = FieldByKey(card, "id_number")) checks.idNumberValid = IdNumberValid(*number);
    checks.longTerm = LongTerm(card);
    checks.birthDate =
        DateOf(FieldByKey(card, "birth_year"), FieldByKey(card, "birth_month"), FieldByKey(card, "birth_day"));
    checks.validFrom = DateOf(FieldByKey(card, "valid_from_year"), FieldByKey(card, "valid_from_month"),
                              FieldByKey(card, "valid_from_day"));
    checks.validUntil = DateOf(FieldByKey(card, "valid_until_year"), FieldByKey(card, "valid_until_month"),
                               FieldByKey(card, "valid_until_day"));
    if (checks.longTerm) {
        checks.expired = false;
    } else if (checks.validUntil) {
        checks.expired = Expired(*checks.validUntil, today);
    }
    if (checks.birthDate) checks.age = AgeOn(*checks.birthDate, today);
    return checks;
}

nlohmann::ordered_json ChecksJson(const CardChecks& checks) {
    return {{"id_number_valid", OrNull(checks.idNumberValid)},
            {"expired", OrNull(checks.expired)},
            {"age", OrNull(checks.age)},
            {"long_term", checks.longTerm},
            {"birth_date", DateJson(checks.birthDate)},
            {"valid_from", DateJson(checks.validFrom)},
            {"valid_until", DateJson(checks.validUntil)}};
}

std::string ChecksText(const CardChecks& checks) {
    std::string text = "Checks: ";
    if (!checks.idNumberValid) {
        text += "ID number without check digit";
    } else {
        text += *checks.idNumberValid ? "ID number check digit right" : "ID number check digit wrong";
    }
    text += "; ";
    if (checks.longTerm) {
        text += "valid long-term, not expired";
    } else if (checks.validUntil && checks.expired) {
        text += "valid until " + IsoText(*checks.validUntil) + (*checks.expired ? ", expired" : ", not expired");
    } else {
        text += "valid-until date unknown";
    }
    text += "; ";
    text += checks.age ? "age " + std::to_string(*checks.age) : std::string("age unknown");
    return text;
}

}  // namespace idcard
