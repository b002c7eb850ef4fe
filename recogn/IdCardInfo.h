// The record of the card read last.
#ifndef RECOGN_IDCARDINFO_H
#define RECOGN_IDCARDINFO_H

#include <cstddef>
#include <cstring>
#include <string_view>

#include "os/text.h"

// A text of the record, kept where the SDK's getter wrote it: the getter
// fills the zeroed 128 bytes of Buffer() and the text is what it wrote up
// to the first NUL. A read thus copies no text; on Windows the code page
// round trip rewrites it in place (it may come out longer, hence the room).
class CardText {
public:
    static constexpr std::size_t kGetterBytes = 128;
    // The longest text the record holds.
    static constexpr std::size_t kCapacity = kGetterBytes * os::kAnsiRoundTripGrowth;

    // The getter's buffer, its 128 bytes zeroed.
    char* Buffer() {
        std::memset(m_bytes, 0, kGetterBytes);
        m_bytes[kGetterBytes] = '\0';  // ends a text of 128 bytes
        return m_bytes;
    }
    // Makes the text what it is in the thread's ANSI code page (Buffer()
    // filled by the getter).
    void RoundTrip() { os::AnsiRoundTrip(m_bytes, kCapacity); }

    std::string_view view() const {
        return std::string_view(m_bytes,
                                static_cast<const char*>(std::memchr(m_bytes, '\0', sizeof m_bytes)) - m_bytes);
    }
    operator std::string_view() const { return view(); }
    bool empty() const { return m_bytes[0] == '\0'; }
    void clear() { m_bytes[0] = '\0'; }

    // Makes the text these bytes (a text that came from the SDK helper);
    // false, changing nothing, for bytes that do not fit or hold a NUL.
    bool Assign(std::string_view bytes) {
        if (bytes.size() > kCapacity || bytes.find('\0') != std::string_view::npos) return false;
        if (!bytes.empty()) std::memcpy(m_bytes, bytes.data(), bytes.size());
        m_bytes[bytes.size()] = '\0';
        return true;
    }

private:
    // Always ends in a NUL: nothing writes the last byte.
    char m_bytes[kCapacity + 1] = {};
};

struct IdCardInfo {
    int nCardType = -1;
    CardText strSAMID;
    CardText strName;
    CardText strSex;
    int nSexCode = -1;
    CardText strNation;
    int nNationCode = -1;
    CardText strBirthdate;
    int nBirthYear = -1;
    int nBirthMon = -1;
    int nBirthDay = -1;
    CardText strAddress;
    CardText strIDNum;
    CardText strIssue;
    CardText strEffectedDate;
    CardText strExpiredDate;
    CardText strEnName;
    CardText strCnName;
    CardText strPassNum;
    int nVisaTimes = -1;

    // Every number back to -1, every text empty.
    void Reset() {
        nCardType = nSexCode = nNationCode = nBirthYear = nBirthMon = nBirthDay = nVisaTimes = -1;
        for (CardText* text : {&strSAMID, &strName, &strSex, &strNation, &strBirthdate, &strAddress, &strIDNum,
                               &strIssue, &strEffectedDate, &strExpiredDate, &strEnName, &strCnName, &strPassNum}) {
            text->clear();
        }
    }
};

#endif
