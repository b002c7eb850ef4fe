// The baseline: what a host does without recogn. It binds the SDK's entry
// points itself and reads a card with the same calls, in the same order and
// with the same 128-byte buffers as recogn's ReadIdCard, straight into a
// record of its own.
#ifndef BENCH_DIRECT_READER_H
#define BENCH_DIRECT_READER_H

#include "loaded_library.h"
#include "recogn/platform/termb_api.h"

namespace bench {

struct DirectRecord {
    static constexpr int kText = 128;
    int cardType = -1;
    char samId[kText];
    char name[kText], sex[kText], nation[kText], birthdate[kText], address[kText];
    char idNum[kText], issue[kText], effectedDate[kText], expiredDate[kText];
    int sexCode = -1, nationCode = -1, birthYear = -1, birthMon = -1, birthDay = -1;
};

class DirectReader {
public:
    explicit DirectReader(const LoadedLibrary& sdk);
    // A type-1 card read; 0 when read, -1 otherwise.
    int Read();
    const DirectRecord& record() const { return m_record; }

private:
    TermbIntFn m_authenticate;
    TermbReadFn m_readContent;
    TermbIntFn m_getBmpPhotoExt;
    TermbIntFn m_getCardType;
    TermbBufFn m_getSamId;
    TermbTextFn m_getName, m_getSex, m_getNation, m_getBirthdate, m_getAddress;
    TermbTextFn m_getIdNum, m_getIssue, m_getEffectedDate, m_getExpiredDate;
    TermbIntFn m_getSexCode, m_getNationCode, m_getBirthYear, m_getBirthMon, m_getBirthDay;
    DirectRecord m_record;
};

}  // namespace bench

#endif
