// The field query: index -> value text of the card read last, through one
// of two tables chosen by the card type.
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "reader_log.h"

namespace {

enum class Kind { Text, DatePart, Number, Constant };

struct FieldRow {
    Kind kind;
    CardText IdCardInfo::*text;  // Text and DatePart
    int IdCardInfo::*number;     // Number
    std::size_t sliceStart;      // DatePart: YYYYMMDD positions
    std::size_t sliceLength;
    const char* constant;  // Constant
};

constexpr FieldRow Text(CardText IdCardInfo::*field) { return {Kind::Text, field, nullptr, 0, 0, nullptr}; }
constexpr FieldRow Number(int IdCardInfo::*field) { return {Kind::Number, nullptr, field, 0, 0, nullptr}; }
constexpr FieldRow Year(CardText IdCardInfo::*field) { return {Kind::DatePart, field, nullptr, 0, 4, nullptr}; }
constexpr FieldRow Month(CardText IdCardInfo::*field) { return {Kind::DatePart, field, nullptr, 4, 2, nullptr}; }
constexpr FieldRow Day(CardText IdCardInfo::*field) { return {Kind::DatePart, field, nullptr, 6, 2, nullptr}; }
constexpr FieldRow Constant(const char* text) { return {Kind::Constant, nullptr, nullptr, 0, 0, text}; }

constexpr int kFieldCount = 18;
constexpr std::size_t kDigits = 12;  // "-2147483648"

// Card types 1 and 3; row i is index i + 1.
const FieldRow kTableA[kFieldCount] = {
    Text(&IdCardInfo::strName),         Text(&IdCardInfo::strSex),           Text(&IdCardInfo::strNation),
    Number(&IdCardInfo::nBirthYear),    Number(&IdCardInfo::nBirthMon),      Number(&IdCardInfo::nBirthDay),
    Text(&IdCardInfo::strAddress),      Text(&IdCardInfo::strIDNum),         Text(&IdCardInfo::strIssue),
    Year(&IdCardInfo::strEffectedDate), Month(&IdCardInfo::strEffectedDate), Day(&IdCardInfo::strEffectedDate),
    Year(&IdCardInfo::strExpiredDate),  Month(&IdCardInfo::strExpiredDate),  Day(&IdCardInfo::strExpiredDate),
    Text(&IdCardInfo::strSAMID),        Text(&IdCardInfo::strPassNum),       Number(&IdCardInfo::nVisaTimes),
};

// Card type 2.
const FieldRow kTableB[kFieldCount] = {
    Text(&IdCardInfo::strName),         Text(&IdCardInfo::strName),          Text(&IdCardInfo::strSex),
    Text(&IdCardInfo::strIDNum),        Text(&IdCardInfo::strNation),        Text(&IdCardInfo::strCnName),
    Year(&IdCardInfo::strEffectedDate), Month(&IdCardInfo::strEffectedDate), Day(&IdCardInfo::strEffectedDate),
    Year(&IdCardInfo::strExpiredDate),  Month(&IdCardInfo::strExpiredDate),  Day(&IdCardInfo::strExpiredDate),
    Number(&IdCardInfo::nBirthYear),    Number(&IdCardInfo::nBirthMon),      Number(&IdCardInfo::nBirthDay),
    Constant(RECOGN_B_UNKNOWN_TEXT),    Text(&IdCardInfo::strIssue),         Constant(RECOGN_B_CARD_KIND_GBK),
};

// What "%d" gives for n, written at the end of digits, without printf's
// cost. (Not std::to_chars: its digit table is a unique symbol, with which
// the shared library could no longer be unloaded.)
std::string_view DecimalText(int n, char (&digits)[kDigits]) {
    unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    char* first = digits + kDigits;
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) *--first = '-';
    return std::string_view(first, static_cast<std::size_t>(digits + kDigits - first));
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The value text of a row, viewing the record, the row or digits; false
// when it has none (an empty field). Nothing is copied or formatted twice:
// hosts ask each field twice, for its size and then for its bytes.
bool ValueText(const FieldRow& row, const IdCardInfo& card, char (&digits)[kDigits], std::string_view& value) {
    switch (row.kind) {
        case Kind::Text: value = card.*row.text; return !value.empty();
        case Kind::DatePart: {
            std::string_view date = card.*row.text;
            if (date.empty()) return false;
            // A date that is not plain ASCII is no YYYYMMDD but a word, such as
            // the "long term" of a card valid without end: a slice could end
            // inside one of its characters. It comes whole at the year, and the
            // month and day are empty, on every system.
            if (!IsAscii(date)) {
                value = row.sliceStart == 0 ? date : std::string_view();
                return true;
            }
            // Clipped to the field's length: a short date gives short parts.
            value = row.sliceStart < date.size() ? date.substr(row.sliceStart, row.sliceLength) : std::string_view();
            return true;
        }
        case Kind::Number: value = DecimalText(card.*row.number, digits); return true;
        case Kind::Constant: value = row.constant; return true;
    }
    return false;
}

}  // namespace

int IdCardReader::IdCardGetData(char* out, int index) {
    if (!Inited()) {
        ReaderLog(EL_ERROR, recogn_log::kGetDataNotInited);
        return -1;
    }
    std::lock_guard<os::RecursiveLock> guard(m_cs);

    const FieldRow* table = nullptr;
    if (m_idCard.nCardType == 1 || m_idCard.nCardType == 3) {
        table = kTableA;
    } else if (m_idCard.nCardType == 2) {
        table = kTableB;
    }
    if (!table || index < 1 || index > kFieldCount) return -1;

    char digits[kDigits];
    std::string_view value;
    if (!ValueText(table[index - 1], m_idCard, digits, value)) return -1;
    if (out) {
        if (!value.empty()) std::memcpy(out, value.data(), value.size());
        out[value.size()] = '\0';
    }
    return static_cast<int>(value.size()) + 1;
}
