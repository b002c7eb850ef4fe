/* The reader vendor's SDK (termb.dll / libtermb.so), as this library reaches
 * it: callee-cleans entry points bound by name at run time.
 *
 * TERMB_ENTRY_POINTS is the one list of them. The reader's members and its
 * binding table, the simulated SDK's declarations and export files, and the
 * clients in the tests and benchmarks are all made from it; adding an entry
 * point is one line here and its body in the simulated SDK. */
#ifndef RECOGN_PLATFORM_TERMB_API_H
#define RECOGN_PLATFORM_TERMB_API_H

#ifdef _WIN32
#define TERMB_CALL __stdcall
#else
#define TERMB_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The kinds of call, by what an entry point takes; each returns an int.
 * (termb/exports.in knows the bytes of arguments of each kind, for the
 * "@N" of the 32-bit Windows symbols.) */
typedef int TERMB_CALL TermbIntCall(void);
/* Read_Content(mode): 1, 2 or 3 means the card was read; InitComm(port). */
typedef int TERMB_CALL TermbIntArgCall(int value);
/* Text getters and GetTempDir: fill buf, which holds size bytes. */
typedef int TERMB_CALL TermbTextCall(char* buf, int size);
/* GetSAMID: fills a 128-byte buf. */
typedef int TERMB_CALL TermbBufCall(char* buf);
/* Takes a folder or file path. */
typedef int TERMB_CALL TermbPathCall(const char* path);

typedef TermbIntCall* TermbIntFn;
typedef TermbIntArgCall* TermbIntArgFn;
typedef TermbTextCall* TermbTextFn;
typedef TermbBufCall* TermbBufFn;
typedef TermbPathCall* TermbPathFn;

/* X(name, member, kind): the entry point's exported name, the reader's
 * member that holds it, and its kind of call (Termb<kind>Call/Fn). In the
 * order the reader binds them; one entry a line. */
#define TERMB_ENTRY_POINTS(X)                               \
    X(InitComm, m_pFunInitComm, IntArg)                     \
    X(InitCommExt, m_pFunInitCommExt, Int)                  \
    X(CloseComm, m_pFunCloseComm, Int)                      \
    X(Authenticate, m_pFunAuthenticate, Int)                \
    X(Read_Content, m_pFunRead_Content, IntArg)             \
    X(ReadContent, m_pFunReadContent, Int)                  \
    X(GetSAMID, m_pFunGetSAMID, Buf)                        \
    X(GetSAMIDEx, m_pFunGetSAMIDEx, Text)                   \
    X(GetBmpPhoto, m_pFunGetBmpPhoto, Path)                 \
    X(GetBmpPhotoExt, m_pFunGetBmpPhotoExt, Int)            \
    X(Reset_SAM, m_pFunReset_SAM, Int)                      \
    X(GetSAMStatus, m_pFunGetSAMStatus, Int)                \
    X(GetCardInfo, m_pFunGetCardInfo, Int)                  \
    X(SetTempDir, m_pFunSetTempDir, Path)                   \
    X(GetTempDir, m_pFunGetTempDir, Text)                   \
    X(SetPhotoJPGPathName, m_pFunSetPhotoJPGPathName, Path) \
    X(GetPhotoJPGPathName, m_pFunGetPhotoJPGPathName, Text) \
    X(getName, m_pFunGetName, Text)                         \
    X(getSex, m_pFunGetSex, Text)                           \
    X(getSexCode, m_pFunGetSexCode, Int)                    \
    X(getNation, m_pFunGetNation, Text)                     \
    X(getNationCode, m_pFunGetNationCode, Int)              \
    X(getBirthdate, m_pFunGetBirthdate, Text)               \
    X(getBirthYear, m_pFunGetBirthYear, Int)                \
    X(getBirthMon, m_pFunGetBirthMon, Int)                  \
    X(getBirthDay, m_pFunGetBirthDay, Int)                  \
    X(getAddress, m_pFunGetAddress, Text)                   \
    X(getIDNum, m_pFunGetIDNum, Text)                       \
    X(getIssue, m_pFunGetIssue, Text)                       \
    X(getEffectedDate, m_pFunGetEffectedDate, Text)         \
    X(getExpiredDate, m_pFunGetExpiredDate, Text)           \
    X(getEnName, m_pFunGetEnName, Text)                     \
    X(getCnName, m_pFunGetCnName, Text)                     \
    X(getPassNum, m_pFunGetPassNum, Text)                   \
    X(getVisaTimes, m_pFunGetVisaTimes, Int)                \
    X(getBMPPhotoBase64, m_pFunGetBMPPhotoBase64, Text)     \
    X(getJPGPhotoBase64, m_pFunGetJPGPhotoBase64, Text)     \
    X(getFPDataBase64, m_pFunGetFPDataBase64, Text)         \
    X(DecodeIDBaseMsg, m_pFunDecodeIDBaseMsg, Int)          \
    X(DecodeGCBaseMsg, m_pFunDecodeGCBaseMsg, Int)          \
    X(getCardType, m_pFunGetCardType, Int)

/* How many there are: the vendor's SDK has 41. Changed together with the
 * list, so that a line lost or added by mistake shows (the simulated SDK's
 * export test compares the two). */
#define TERMB_ENTRY_POINT_COUNT 41

/* The pointer type of a kind: TERMB_FN(Text) is TermbTextFn. */
#define TERMB_FN(kind) Termb##kind##Fn
#define TERMB_CALL_TYPE(kind) Termb##kind##Call

#ifdef __cplusplus
}
#endif

#endif
