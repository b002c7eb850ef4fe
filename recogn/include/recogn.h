/* recogn: read identity cards through an ID-card reader.
 *
 * Call InitIdCard once, then ReadIdCard (or DiscernIdCard for background
 * detection), then query the card read last with GetIdCardData,
 * GetIdCardPhoto and GetIdcardFPData, and DeinitIdCard at the end.
 * Every function returns 0 (or a size or handle) on success and -1 (0 for
 * GetIdCardPhoto) on failure; nothing throws. Texts are NUL-terminated in
 * the thread's ANSI code page (GBK on Chinese Windows, UTF-8 on Linux). */
#ifndef RECOGN_H
#define RECOGN_H

#ifdef _WIN32
#define RECOGN_CALL __cdecl
#ifdef RECOGN_BUILDING
#define RECOGN_API
#else
#define RECOGN_API __declspec(dllimport)
#endif
#else
#define RECOGN_CALL
#define RECOGN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Called on the detection thread, with the reader lock held, after each card
 * read: event is RECOGN_EVENT_CARD_READ, userData the value given to
 * DiscernIdCard. It may call GetIdCardData, GetIdCardPhoto and
 * GetIdcardFPData; StopIdCardDiscern and DeinitIdCard return -1 there. */
typedef void(RECOGN_CALL* IdCardDetectCallback)(int event, int userData);

enum { RECOGN_EVENT_CARD_READ = 1 };

/* Card types (the table of field indexes depends on it). */
enum {
    RECOGN_CARD_RESIDENT = 1,            /* resident identity card: table A */
    RECOGN_CARD_PERMANENT_RESIDENCE = 2, /* foreigner's permanent-residence card: table B */
    RECOGN_CARD_HMT_RESIDENCE = 3        /* residence permit (Hong Kong, Macao, Taiwan): table A */
};

/* Field indexes of GetIdCardData for card types 1 and 3 (table A). */
enum {
    RECOGN_A_NAME = 1,
    RECOGN_A_SEX = 2,
    RECOGN_A_NATION = 3,
    RECOGN_A_BIRTH_YEAR = 4,
    RECOGN_A_BIRTH_MONTH = 5,
    RECOGN_A_BIRTH_DAY = 6,
    RECOGN_A_ADDRESS = 7,
    RECOGN_A_ID_NUMBER = 8,
    RECOGN_A_ISSUE = 9,
    RECOGN_A_EFFECTIVE_YEAR = 10,
    RECOGN_A_EFFECTIVE_MONTH = 11,
    RECOGN_A_EFFECTIVE_DAY = 12,
    RECOGN_A_EXPIRY_YEAR = 13,
    RECOGN_A_EXPIRY_MONTH = 14,
    RECOGN_A_EXPIRY_DAY = 15,
    RECOGN_A_SAM_ID = 16,
    RECOGN_A_PASS_NUMBER = 17, /* type 3 only */
    RECOGN_A_VISA_TIMES = 18   /* type 3 only */
};

/* Field indexes of GetIdCardData for card type 2 (table B). */
enum {
    RECOGN_B_NAME = 1,
    RECOGN_B_NAME_AGAIN = 2, /* the same name as index 1 */
    RECOGN_B_SEX = 3,
    RECOGN_B_ID_NUMBER = 4,
    RECOGN_B_NATIONALITY = 5,
    RECOGN_B_CHINESE_NAME = 6,
    RECOGN_B_EFFECTIVE_YEAR = 7,
    RECOGN_B_EFFECTIVE_MONTH = 8,
    RECOGN_B_EFFECTIVE_DAY = 9,
    RECOGN_B_EXPIRY_YEAR = 10,
    RECOGN_B_EXPIRY_MONTH = 11,
    RECOGN_B_EXPIRY_DAY = 12,
    RECOGN_B_BIRTH_YEAR = 13,
    RECOGN_B_BIRTH_MONTH = 14,
    RECOGN_B_BIRTH_DAY = 15,
    RECOGN_B_UNKNOWN = 16, /* always RECOGN_B_UNKNOWN_TEXT */
    RECOGN_B_ISSUE = 17,
    RECOGN_B_CARD_KIND = 18 /* always RECOGN_B_CARD_KIND_GBK */
};

/* The two constant values of table B, which tell it from table A: index 16
 * is this text, and index 18 these bytes, the GBK text for
 * "permanent-residence card", whatever the code page. */
#define RECOGN_B_UNKNOWN_TEXT "Unknow"
#define RECOGN_B_CARD_KIND_GBK "\xD3\xC0\xBE\xD3\xD6\xA4"

enum { RECOGN_FIELD_MIN = 1, RECOGN_FIELD_MAX = 18 };

/* 0 when the SDK beside this library was loaded and the port opened. */
RECOGN_API int RECOGN_CALL InitIdCard(void);
/* Stops detection, closes the port, unloads the SDK. */
RECOGN_API int RECOGN_CALL DeinitIdCard(void);
/* Reads the card on the reader into the library's record: 0 when read. */
RECOGN_API int RECOGN_CALL ReadIdCard(void);
/* Copies field `index` of the card read last into out (which may be null)
 * and returns the bytes it needs, its NUL included; -1 when there is no
 * such value. Ask with a null out first, then pass a buffer that large. */
RECOGN_API int RECOGN_CALL GetIdCardData(int index, char* out);
/* Starts background detection: every 500 ms a read, and after each card
 * read callback(1, userData). */
RECOGN_API int RECOGN_CALL DiscernIdCard(IdCardDetectCallback callback, int userData);
/* Stops background detection and waits for its thread. */
RECOGN_API int RECOGN_CALL StopIdCardDiscern(void);
/* The holder's photo of the card read last as a bitmap handle (HBITMAP on
 * Windows; an el bitmap elsewhere) that the caller frees; 0 on failure. A
 * 64-bit Windows process widens it sign-extended, (HBITMAP)(INT_PTR)photo:
 * GDI handles keep their value in the low 32 bits. */
RECOGN_API int RECOGN_CALL GetIdCardPhoto(void);
/* Fingerprint data of the card read last: with buf null stores its size in
 * *len and returns it; with buf set also copies that many bytes. -1 (and
 * *len -1) when there is none. */
RECOGN_API int RECOGN_CALL GetIdcardFPData(void* buf, int* len);

/* Pointer types for hosts that load the library at run time. */
typedef int(RECOGN_CALL* PFN_InitIdCard)(void);
typedef int(RECOGN_CALL* PFN_DeinitIdCard)(void);
typedef int(RECOGN_CALL* PFN_ReadIdCard)(void);
typedef int(RECOGN_CALL* PFN_GetIdCardData)(int index, char* out);
typedef int(RECOGN_CALL* PFN_DiscernIdCard)(IdCardDetectCallback callback, int userData);
typedef int(RECOGN_CALL* PFN_StopIdCardDiscern)(void);
typedef int(RECOGN_CALL* PFN_GetIdCardPhoto)(void);
typedef int(RECOGN_CALL* PFN_GetIdcardFPData)(void* buf, int* len);

#ifdef __cplusplus
}
#endif

#endif
