// The 41 SDK entry points by number, in the order hosts bind them, with the
// names the call log, overrides and delays use.
#ifndef TERMB_ENTRIES_H
#define TERMB_ENTRIES_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace termb {

enum class Entry : int {
    InitComm, InitCommExt, CloseComm, Authenticate, Read_Content, ReadContent,
    GetSAMID, GetSAMIDEx, GetBmpPhoto, GetBmpPhotoExt, Reset_SAM, GetSAMStatus,
    GetCardInfo, SetTempDir, GetTempDir, SetPhotoJPGPathName, GetPhotoJPGPathName,
    getName, getSex, getSexCode, getNation, getNationCode, getBirthdate,
    getBirthYear, getBirthMon, getBirthDay, getAddress, getIDNum, getIssue,
    getEffectedDate, getExpiredDate, getEnName, getCnName, getPassNum,
    getVisaTimes, getBMPPhotoBase64, getJPGPhotoBase64, getFPDataBase64,
    DecodeIDBaseMsg, DecodeGCBaseMsg, getCardType,
};

inline constexpr std::size_t kEntryCount = 41;

std::string_view entryName(Entry e);
std::optional<Entry> findEntry(std::string_view name);
// Entry points that hand out text, which simSetText can replace.
bool servesText(Entry e);

inline std::size_t index(Entry e) { return static_cast<std::size_t>(e); }

}  // namespace termb

#endif
