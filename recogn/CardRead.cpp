// The card read: authentication gate, reset, Read_Content, photo, card type,
// then every field the card's type carries, driven by one table.
#include <cstddef>
#include <mutex>
#include <utility>

#include "CardFields.h"
#include "IdCardReader.h"
#include "el/el_api.h"
#include "reader_log.h"

namespace {

using namespace card_fields;

// Fills field i of the table if the card's type carries it. The getter
// writes a text straight into the record's zeroed buffer.
template <std::size_t i>
void Fill(IdCardReader& r) {
    constexpr FieldGetter field = kFieldGetters[i];
    constexpr int kTextBufferSize = static_cast<int>(CardText::kGetterBytes);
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
    if (m_pHelper) return HelperRead();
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
    ++m_nReadsStarted;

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
