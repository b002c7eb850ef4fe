// The card read: authentication gate, reset, Read_Content, photo, card type,
// then every field the card's type carries, driven by one table.
#include <cstddef>
#include <mutex>
#include <utility>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "reader_log.h"

namespace {

constexpr int kTextBufferSize = static_cast<int>(CardText::kGetterBytes);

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
constexpr FieldGetter kFieldGetters[] = {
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

// Fills field i of the table if the card's type carries it. The getter
// writes a text straight into the record's zeroed buffer.
template <std::size_t i>
void Fill(IdCardReader& r) {
    constexpr FieldGetter field = kFieldGetters[i];
    IdCardInfo& card = r.m_idCard;
    if (!Carries(field.types, card.nCardType)) return;
    if constexpr (field.number != nullptr) {
        card.*field.numberField = (r.*field.number)();
    } else {
        CardText& text = card.*field.textField;
        if constexpr (field.text != nullptr) {
            (r.*field.text)(text.Buffer(), kTextBufferSize);
        } else {
            (r.*field.bufferOnly)(text.Buffer());
        }
        text.RoundTrip();
    }
}

// The table expanded at compile time: no loop and no test of which getter
// column is set at run time; each getter is called from a place of its own,
// as a host calling the SDK by hand would.
template <std::size_t... i>
void FillAll(IdCardReader& r, std::index_sequence<i...>) {
    (Fill<i>(r), ...);
}

}  // namespace

int IdCardReader::IdCardRead() {
    if (m_pFunAuthenticate() != 1 && !m_idCard.strIDNum.empty()) {
        ReaderLog(EL_ERROR, recogn_log::kAuthenticateFailed);
        return -1;
    }
    m_idCard.Reset();
    // The files the SDK writes from here on are this card's; stamped on the
    // file system's own clock, so no file access is needed now.
    m_readStart = os::FileClockNow();
    m_bPhotoFailed = false;
    m_nFPSizeReported.reset();

    int content = m_pFunRead_Content(2);
    if (content != 1 && content != 2 && content != 3) {
        ReaderLog(EL_ERROR, recogn_log::kReadFailed);
        return -1;
    }
    if (m_pFunGetBmpPhotoExt() != 1) {
        ReaderLog(EL_ERROR, recogn_log::kPhotoReadFailed);
        m_bPhotoFailed = true;  // a zp.bmp there is an earlier card's
    }
    m_idCard.nCardType = m_pFunGetCardType();

    FillAll(*this, std::make_index_sequence<std::size(kFieldGetters)>());
    ReaderLog(EL_INFO, recogn_log::kReadOk);
    return 0;
}

int IdCardReader::ReadCardLocked() {
    // A host-thread read never overlaps one by the detection thread. The
    // lock is re-entrant, so this is safe from inside the callback too.
    std::lock_guard<os::RecursiveLock> guard(m_cs);
    return IdCardRead();
}
