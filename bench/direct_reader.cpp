#include "direct_reader.h"

namespace bench {

DirectReader::DirectReader(const LoadedLibrary& sdk)
    : m_authenticate(sdk.Get<TermbIntFn>("Authenticate")),
      m_readContent(sdk.Get<TermbReadFn>("Read_Content")),
      m_getBmpPhotoExt(sdk.Get<TermbIntFn>("GetBmpPhotoExt")),
      m_getCardType(sdk.Get<TermbIntFn>("getCardType")),
      m_getSamId(sdk.Get<TermbBufFn>("GetSAMID")),
      m_getName(sdk.Get<TermbTextFn>("getName")),
      m_getSex(sdk.Get<TermbTextFn>("getSex")),
      m_getNation(sdk.Get<TermbTextFn>("getNation")),
      m_getBirthdate(sdk.Get<TermbTextFn>("getBirthdate")),
      m_getAddress(sdk.Get<TermbTextFn>("getAddress")),
      m_getIdNum(sdk.Get<TermbTextFn>("getIDNum")),
      m_getIssue(sdk.Get<TermbTextFn>("getIssue")),
      m_getEffectedDate(sdk.Get<TermbTextFn>("getEffectedDate")),
      m_getExpiredDate(sdk.Get<TermbTextFn>("getExpiredDate")),
      m_getSexCode(sdk.Get<TermbIntFn>("getSexCode")),
      m_getNationCode(sdk.Get<TermbIntFn>("getNationCode")),
      m_getBirthYear(sdk.Get<TermbIntFn>("getBirthYear")),
      m_getBirthMon(sdk.Get<TermbIntFn>("getBirthMon")),
      m_getBirthDay(sdk.Get<TermbIntFn>("getBirthDay")),
      m_record() {}

int DirectReader::Read() {
    constexpr int n = DirectRecord::kText;
    DirectRecord& r = m_record;
    if (m_authenticate() != 1) return -1;
    int content = m_readContent(2);
    if (content < 1 || content > 3) return -1;
    m_getBmpPhotoExt();
    r.cardType = m_getCardType();
    m_getSamId(r.samId);
    m_getName(r.name, n);
    m_getSex(r.sex, n);
    r.sexCode = m_getSexCode();
    m_getNation(r.nation, n);
    r.nationCode = m_getNationCode();
    m_getBirthdate(r.birthdate, n);
    r.birthYear = m_getBirthYear();
    r.birthMon = m_getBirthMon();
    r.birthDay = m_getBirthDay();
    m_getAddress(r.address, n);
    m_getIdNum(r.idNum, n);
    m_getIssue(r.issue, n);
    m_getEffectedDate(r.effectedDate, n);
    m_getExpiredDate(r.expiredDate, n);
    return 0;
}

}  // namespace bench
