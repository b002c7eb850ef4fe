/* The simulated reader SDK's entry points, as termb.dll / libtermb.so
 * exports them (callee-cleans, undecorated names). Behaviour and return
 * values: termb/README.md. Text comes in code page 936 on Windows and in
 * UTF-8 elsewhere; a text getter never writes past size and always ends
 * its text with a NUL (unless simSetText says otherwise). */
#ifndef TERMB_TERMB_H
#define TERMB_TERMB_H

#ifdef _WIN32
#define TERMB_API __stdcall
#define TERMB_ENTRY
#else
#define TERMB_API
#define TERMB_ENTRY __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The reader port. */
TERMB_ENTRY int TERMB_API InitComm(int port);  /* any port number: as InitCommExt */
TERMB_ENTRY int TERMB_API InitCommExt(void);   /* 1, or -1 when the port fails */
TERMB_ENTRY int TERMB_API CloseComm(void);     /* 1 */

/* The card. */
TERMB_ENTRY int TERMB_API Authenticate(void);      /* 1 once per placement */
TERMB_ENTRY int TERMB_API Read_Content(int mode);  /* 1 read, 0 no card, -1 port closed */
TERMB_ENTRY int TERMB_API ReadContent(void);       /* Read_Content(1) */
TERMB_ENTRY int TERMB_API GetBmpPhotoExt(void);    /* writes zp.bmp: 1, or 0 */
TERMB_ENTRY int TERMB_API GetBmpPhoto(const char* path); /* the same BMP at path */
TERMB_ENTRY int TERMB_API GetCardInfo(void);       /* not supported: 0 */
TERMB_ENTRY int TERMB_API DecodeIDBaseMsg(void);   /* not supported: 0 */
TERMB_ENTRY int TERMB_API DecodeGCBaseMsg(void);   /* not supported: 0 */

/* The security module (needs the port open). */
TERMB_ENTRY int TERMB_API GetSAMID(char* buf);     /* buf of 128 bytes */
TERMB_ENTRY int TERMB_API GetSAMIDEx(char* buf, int size);
TERMB_ENTRY int TERMB_API Reset_SAM(void);
TERMB_ENTRY int TERMB_API GetSAMStatus(void);

/* Files. */
TERMB_ENTRY int TERMB_API SetTempDir(const char* dir);
TERMB_ENTRY int TERMB_API GetTempDir(char* buf, int size);
TERMB_ENTRY int TERMB_API SetPhotoJPGPathName(const char* path);
TERMB_ENTRY int TERMB_API GetPhotoJPGPathName(char* buf, int size);

/* Fields of the card read last: text getters 1 (0 when no card was read),
 * number getters the number (-1 when none). */
TERMB_ENTRY int TERMB_API getName(char* buf, int size);
TERMB_ENTRY int TERMB_API getSex(char* buf, int size);
TERMB_ENTRY int TERMB_API getSexCode(void);
TERMB_ENTRY int TERMB_API getNation(char* buf, int size);
TERMB_ENTRY int TERMB_API getNationCode(void);
TERMB_ENTRY int TERMB_API getBirthdate(char* buf, int size);
TERMB_ENTRY int TERMB_API getBirthYear(void);
TERMB_ENTRY int TERMB_API getBirthMon(void);
TERMB_ENTRY int TERMB_API getBirthDay(void);
TERMB_ENTRY int TERMB_API getAddress(char* buf, int size);
TERMB_ENTRY int TERMB_API getIDNum(char* buf, int size);
TERMB_ENTRY int TERMB_API getIssue(char* buf, int size);
TERMB_ENTRY int TERMB_API getEffectedDate(char* buf, int size);
TERMB_ENTRY int TERMB_API getExpiredDate(char* buf, int size);
TERMB_ENTRY int TERMB_API getEnName(char* buf, int size);
TERMB_ENTRY int TERMB_API getCnName(char* buf, int size);
TERMB_ENTRY int TERMB_API getPassNum(char* buf, int size);
TERMB_ENTRY int TERMB_API getVisaTimes(void);
TERMB_ENTRY int TERMB_API getCardType(void);

/* Base64 of the photo (BMP or JPEG) or the fingerprint data of the card
 * read last: the text's length, 0 when there is none, -1 when it does not
 * fit in size bytes with its NUL. */
TERMB_ENTRY int TERMB_API getBMPPhotoBase64(char* buf, int size);
TERMB_ENTRY int TERMB_API getJPGPhotoBase64(char* buf, int size);
TERMB_ENTRY int TERMB_API getFPDataBase64(char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif
