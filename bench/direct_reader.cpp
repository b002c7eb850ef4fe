#include "direct_reader.h"

#include <stdexcept>

namespace bench {

DirectReader::DirectReader(const support::Library& sdk) : m_record() {
    m_sdk.Bind(sdk);
    if (!m_sdk.complete()) throw std::runtime_error("the SDK lacks an entry point");
}

int DirectReader::Read() {
    constexpr int n = DirectRecord::kText;
    DirectRecord& r = m_record;
    if (m_sdk.Authenticate() != 1) return -1;
    int content = m_sdk.Read_Content(2);
    if (content < 1 || content > 3) return -1;
    m_sdk.GetBmpPhotoExt();
    r.cardType = m_sdk.getCardType();
    m_sdk.GetSAMID(r.samId);
    m_sdk.getName(r.name, n);
    m_sdk.getSex(r.sex, n);
    r.sexCode = m_sdk.getSexCode();
    m_sdk.getNation(r.nation, n);
    r.nationCode = m_sdk.getNationCode();
    m_sdk.getBirthdate(r.birthdate, n);
    r.birthYear = m_sdk.getBirthYear();
    r.birthMon = m_sdk.getBirthMon();
    r.birthDay = m_sdk.getBirthDay();
    m_sdk.getAddress(r.address, n);
    m_sdk.getIDNum(r.idNum, n);
    m_sdk.getIssue(r.issue, n);
    m_sdk.getEffectedDate(r.effectedDate, n);
    m_sdk.getExpiredDate(r.expiredDate, n);
    return 0;
}

}  // namespace bench
