/* The log and image library (el.dll / libel.so): caller-cleans C functions,
 * linked at load time by recogn and by hosts that want its bitmap calls. */
#ifndef EL_EL_API_H
#define EL_EL_API_H

#ifdef _WIN32
#define EL_CALL __cdecl
#if defined(EL_BUILDING)
#define EL_EXPORT __declspec(dllexport)
#elif defined(EL_STATIC_OR_DLL)
/* Code linked with el.dll in one program and with el's static library in
 * another (recogn's engine), and el's static library itself. */
#define EL_EXPORT
#else
#define EL_EXPORT __declspec(dllimport)
#endif
#else
#define EL_CALL
#define EL_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Log levels. */
enum { EL_FATAL = 1, EL_ERROR = 2, EL_WARN = 3, EL_INFO = 4 };

/* Writes one log entry, formatted printf-style. Never fails; blocks only
 * when EL_LOG is "-" and standard error is a pipe that nobody reads. */
EL_EXPORT int EL_CALL elWriteInfo(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The log file that el writes its entries to, in the ANSI code page on
 * Windows, or "-" when they go to standard error. Copies it with its NUL
 * into path when size is large enough, and returns the bytes it needs (NUL
 * included) either way (0 only when it cannot tell: out of memory); path
 * may be null to ask for the size. */
EL_EXPORT int EL_CALL elGetLogPath(char* path, int size);

/* Decodes an image file; null when it is missing or cannot be decoded.
 * flags is always 0. */
EL_EXPORT void* EL_CALL elLoadImage(const char* path, int flags);

/* Makes a bitmap from a decoded image: on Windows an HBITMAP compatible with
 * the screen, elsewhere a small positive handle owned by el (see el_bitmap.h).
 * Null on failure. flags is always 0. */
EL_EXPORT void* EL_CALL elCreateDDB(void* image, int flags);

/* Frees an image made by elLoadImage. Null is ignored. */
EL_EXPORT void EL_CALL elReleaseImage(void* image);

#ifdef __cplusplus
}
#endif

#endif
