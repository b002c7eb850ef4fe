/* The reader vendor's SDK (termb.dll / libtermb.so), as this library reaches
 * it: callee-cleans entry points bound by name at run time. */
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

/* InitCommExt, CloseComm, Authenticate, GetBmpPhotoExt and the number
 * getters (getSexCode ... getCardType). */
typedef int(TERMB_CALL* TermbIntFn)(void);
/* Read_Content(mode): 1, 2 or 3 means the card was read. */
typedef int(TERMB_CALL* TermbReadFn)(int mode);
/* Text getters and GetTempDir: fill buf, which holds size bytes. */
typedef int(TERMB_CALL* TermbTextFn)(char* buf, int size);
/* GetSAMID: fills a 128-byte buf. */
typedef int(TERMB_CALL* TermbBufFn)(char* buf);
/* Entry points that must exist but that this library never calls. */
typedef int(TERMB_CALL* TermbUnusedFn)(void);

#ifdef __cplusplus
}
#endif

#endif
