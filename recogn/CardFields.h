// The fields of the card record and the SDK getter that fills each: the
// one table that the card read (CardRead.cpp) and the helper's messages
// (platform/helper_protocol.cpp) are made from.
#ifndef RECOGN_CARDFIELDS_H
#define RECOGN_CARDFIELDS_H

#include "IdCardReader.h"

namespace card_fields {

// Which card types carry a field.
enum class CardTypes { All, Type1, Types1And3, Type2, Type3 };

constexpr bool Carries(CardTypes types, int cardType) {
    switch (types) {
        case CardTypes::All: return true;
        case CardTypes::Type1: return cardType == 1;
        case CardTypes::Types1And3: return cardType == 1 || cardType == 3;
        case CardTypes::Type2: return cardType == 2;
        case CardTypes::Type3: return cardType == 3;
    }
    return false;
}

// One field of the record and the getter that fills it. Exactly one of the
// three getter columns is set: a text getter (buffer and size), the SAM id
// getter (buffer alone) or a number getter.
struct FieldGetter {
    TermbTextFn IdCardReader::*text;
    TermbBufFn IdCardReader::*bufferOnly;
    TermbIntFn IdCardReader::*number;
    CardText IdCardInfo::*textField;
    int IdCardInfo::*numberField;
    CardTypes types;
};

constexpr FieldGetter Text(TermbTextFn IdCardReader::*getter, CardText IdCardInfo::*field,
                           CardTypes types = CardTypes::All) {
    return {getter, nullptr, nullptr, field, nullptr, types};
}
constexpr FieldGetter Number(TermbIntFn IdCardReader::*getter, int IdCardInfo::*field,
                             CardTypes types = CardTypes::All) {
    return {nullptr, nullptr, getter, nullptr, field, types};
}

// In the order the SDK is asked, after the card type.
inline constexpr FieldGetter kFieldGetters[] = {
    {nullptr, &IdCardReader::m_pFunGetSAMID, nullptr, &IdCardInfo::strSAMID, nullptr, CardTypes::All},
    Text(&IdCardReader::m_pFunGetName, &IdCardInfo::strName),
    Text(&IdCardReader::m_pFunGetSex, &IdCardInfo::strSex),
    Number(&IdCardReader::m_pFunGetSexCode, &IdCardInfo::nSexCode),
    Text(&IdCardReader::m_pFunGetNation, &IdCardInfo::strNation),
    Number(&IdCardReader::m_pFunGetNationCode, &IdCardInfo::nNationCode, CardTypes::Type1),
    Text(&IdCardReader::m_pFunGetBirthdate, &IdCardInfo::strBirthdate),
    Number(&IdCardReader::m_pFunGetBirthYear, &IdCardInfo::nBirthYear),
    Number(&IdCardReader::m_pFunGetBirthMon, &IdCardInfo::nBirthMon),
    Number(&IdCardReader::m_pFunGetBirthDay, &IdCardInfo::nBirthDay),
    Text(&IdCardReader::m_pFunGetAddress, &IdCardInfo::strAddress, CardTypes::Types1And3),
    Text(&IdCardReader::m_pFunGetIDNum, &IdCardInfo::strIDNum),
    Text(&IdCardReader::m_pFunGetIssue, &IdCardInfo::strIssue),
    Text(&IdCardReader::m_pFunGetEffectedDate, &IdCardInfo::strEffectedDate),
    Text(&IdCardReader::m_pFunGetExpiredDate, &IdCardInfo::strExpiredDate),
    Text(&IdCardReader::m_pFunGetEnName, &IdCardInfo::strEnName, CardTypes::Type2),
    Text(&IdCardReader::m_pFunGetCnName, &IdCardInfo::strCnName, CardTypes::Type2),
    Text(&IdCardReader::m_pFunGetPassNum, &IdCardInfo::strPassNum, CardTypes::Type3),
    Number(&IdCardReader::m_pFunGetVisaTimes, &IdCardInfo::nVisaTimes, CardTypes::Type3),
};

}  // namespace card_fields

#endif
