/* The simulated reader SDK's entry points, as termb.dll / libtermb.so
 * exports them (callee-cleans, undecorated names): every one of
 * TERMB_ENTRY_POINTS, declared with its kind of call. Behaviour and return
 * values: termb/README.md. Text comes in code page 936 on Windows and in
 * UTF-8 elsewhere; a text getter never writes past size and always ends
 * its text with a NUL (unless simSetText says otherwise). */
#ifndef TERMB_TERMB_H
#define TERMB_TERMB_H

#include "termb_api.h"

#define TERMB_API TERMB_CALL
#ifdef _WIN32
#define TERMB_ENTRY
#else
#define TERMB_ENTRY __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TERMB_DECLARE_ENTRY(name, member, kind) TERMB_ENTRY TERMB_CALL_TYPE(kind) name;
TERMB_ENTRY_POINTS(TERMB_DECLARE_ENTRY)
#undef TERMB_DECLARE_ENTRY

#ifdef __cplusplus
}
#endif

#endif
