// The record of the card read last.
#ifndef RECOGN_IDCARDINFO_H
#define RECOGN_IDCARDINFO_H

#include <string>

struct IdCardInfo {
    int nCardType = -1;
    std::string strSAMID;
    std::string strName;
    std::string strSex;
    int nSexCode = -1;
    std::string strNation;
    int nNationCode = -1;
    std::string strBirthdate;
    int nBirthYear = -1;
    int nBirthMon = -1;
    int nBirthDay = -1;
    std::string strAddress;
    std::string strIDNum;
    std::string strIssue;
    std::string strEffectedDate;
    std::string strExpiredDate;
    std::string strEnName;
    std::string strCnName;
    std::string strPassNum;
    int nVisaTimes = -1;

    // Every number back to -1, every text empty.
    void Reset() { *this = IdCardInfo(); }
};

#endif
