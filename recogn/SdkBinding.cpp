// The SDK binding table: the 41 entry points in the order they are looked
// up, the member each one is stored in, and the message for a missing one.
#include <type_traits>

#include "IdCardReader.h"
#include "el/el_api.h"

namespace {

template <auto Member>
void Store(IdCardReader& reader, void* symbol) {
    using Fn = std::remove_reference_t<decltype(reader.*Member)>;
    reader.*Member = reinterpret_cast<Fn>(symbol);
}

struct SdkEntry {
    const char* name;
    void (*store)(IdCardReader&, void*);
    const char* missingMessage;
};

const SdkEntry kSdkEntries[] = {
    {"InitComm", &Store<&IdCardReader::m_pFunInitComm>, "(%s) m_pFunInitComm Init failed."},
    {"InitCommExt", &Store<&IdCardReader::m_pFunInitCommExt>, "(%s) m_pFunInitCommExt Init failed."},
    {"CloseComm", &Store<&IdCardReader::m_pFunCloseComm>, "(%s) m_pFunCloseComm Init failed."},
    {"Authenticate", &Store<&IdCardReader::m_pFunAuthenticate>, "(%s) m_pFunAuthenticate Init failed."},
    {"Read_Content", &Store<&IdCardReader::m_pFunRead_Content>, "(%s) m_pFunRead_Content Init failed."},
    {"ReadContent", &Store<&IdCardReader::m_pFunReadContent>, "(%s) m_pFunReadContent Init failed."},
    {"GetSAMID", &Store<&IdCardReader::m_pFunGetSAMID>, "(%s) m_pFunGetSAMID Init failed."},
    {"GetSAMIDEx", &Store<&IdCardReader::m_pFunGetSAMIDEx>, "(%s) m_pFunGetSAMIDEx Init failed."},
    {"GetBmpPhoto", &Store<&IdCardReader::m_pFunGetBmpPhoto>, "(%s) m_pFunGetBmpPhoto Init failed."},
    {"GetBmpPhotoExt", &Store<&IdCardReader::m_pFunGetBmpPhotoExt>, "(%s) m_pFunGetBmpPhotoExt Init failed."},
    {"Reset_SAM", &Store<&IdCardReader::m_pFunReset_SAM>, "(%s) m_pFunReset_SAM Init failed."},
    {"GetSAMStatus", &Store<&IdCardReader::m_pFunGetSAMStatus>, "(%s) m_pFunGetSAMStatus Init failed."},
    {"GetCardInfo", &Store<&IdCardReader::m_pFunGetCardInfo>, "(%s) m_pFunGetCardInfo Init failed."},
    {"SetTempDir", &Store<&IdCardReader::m_pFunSetTempDir>, "(%s) m_pFunSetTempDir Init failed."},
    {"GetTempDir", &Store<&IdCardReader::m_pFunGetTempDir>, "(%s) m_pFunGetTempDir Init failed."},
    {"SetPhotoJPGPathName", &Store<&IdCardReader::m_pFunSetPhotoJPGPathName>, "(%s) m_pFunSetPhotoJPGPathName Init failed."},
    {"GetPhotoJPGPathName", &Store<&IdCardReader::m_pFunGetPhotoJPGPathName>, "(%s) m_pFunGetPhotoJPGPathName Init failed."},
    {"getName", &Store<&IdCardReader::m_pFunGetName>, "(%s) m_pFunGetName Init failed."},
    {"getSex", &Store<&IdCardReader::m_pFunGetSex>, "(%s) m_pFunGetSex Init failed."},
    {"getSexCode", &Store<&IdCardReader::m_pFunGetSexCode>, "(%s) m_pFunGetSexCode Init failed."},
    {"getNation", &Store<&IdCardReader::m_pFunGetNation>, "(%s) m_pFunGetNation Init failed."},
    {"getNationCode", &Store<&IdCardReader::m_pFunGetNationCode>, "(%s) m_pFunGetNationCode Init failed."},
    {"getBirthdate", &Store<&IdCardReader::m_pFunGetBirthdate>, "(%s) m_pFunGetBirthdate Init failed."},
    {"getBirthYear", &Store<&IdCardReader::m_pFunGetBirthYear>, "(%s) m_pFunGetBirthYear Init failed."},
    {"getBirthMon", &Store<&IdCardReader::m_pFunGetBirthMon>, "(%s) m_pFunGetBirthMon Init failed."},
    {"getBirthDay", &Store<&IdCardReader::m_pFunGetBirthDay>, "(%s) m_pFunGetBirthDay Init failed."},
    {"getAddress", &Store<&IdCardReader::m_pFunGetAddress>, "(%s) m_pFunGetAddress Init failed."},
    {"getIDNum", &Store<&IdCardReader::m_pFunGetIDNum>, "(%s) m_pFunGetIDNum Init failed."},
    {"getIssue", &Store<&IdCardReader::m_pFunGetIssue>, "(%s) m_pFunGetIssue Init failed."},
    {"getEffectedDate", &Store<&IdCardReader::m_pFunGetEffectedDate>, "(%s) m_pFunGetEffectedDate Init failed."},
    {"getExpiredDate", &Store<&IdCardReader::m_pFunGetExpiredDate>, "(%s) m_pFunGetExpiredDate Init failed."},
    {"getEnName", &Store<&IdCardReader::m_pFunGetEnName>, "(%s) m_pFunGetEnName Init failed."},
    {"getCnName", &Store<&IdCardReader::m_pFunGetCnName>, "(%s) m_pFunGetCnName Init failed."},
    {"getPassNum", &Store<&IdCardReader::m_pFunGetPassNum>, "(%s) m_pFunGetPassNum Init failed."},
    {"getVisaTimes", &Store<&IdCardReader::m_pFunGetVisaTimes>, "(%s) m_pFunGetVisaTimes Init failed."},
    {"getBMPPhotoBase64", &Store<&IdCardReader::m_pFunGetBMPPhotoBase64>, "(%s) m_pFunGetBMPPhotoBase64 Init failed."},
    {"getJPGPhotoBase64", &Store<&IdCardReader::m_pFunGetJPGPhotoBase64>, "(%s) m_pFunGetJPGPhotoBase64 Init failed."},
    {"getFPDataBase64", &Store<&IdCardReader::m_pFunGetFPDataBase64>, "(%s) m_pFunGetFPDataBase64 Init failed."},
    {"DecodeIDBaseMsg", &Store<&IdCardReader::m_pFunDecodeIDBaseMsg>, "(%s) m_pFunDecodeIDBaseMsg Init failed."},
    {"DecodeGCBaseMsg", &Store<&IdCardReader::m_pFunDecodeGCBaseMsg>, "(%s) m_pFunDecodeGCBaseMsg Init failed."},
    {"getCardType", &Store<&IdCardReader::m_pFunGetCardType>, "(%s) m_pFunGetCardType Init failed."},
};

}  // namespace

int IdCardReader::BindSdk() {
    for (const SdkEntry& entry : kSdkEntries) {
        void* symbol = os::FindSymbol(m_hDll, entry.name);
        if (!symbol) {
            elWriteInfo(EL_ERROR, entry.missingMessage, "IdCardReader::Init");
            return -1;
        }
        entry.store(*this, symbol);
    }
    return 0;
}

void IdCardReader::UnloadSdk() {
    for (const SdkEntry& entry : kSdkEntries) entry.store(*this, nullptr);
    os::UnloadLibrary(m_hDll);
    m_hDll = nullptr;
}
