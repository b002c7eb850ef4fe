// Process-wide state of the library.
#ifndef RECOGN_GLOBALS_H
#define RECOGN_GLOBALS_H

#include "IdCardReader.h"

extern void* g_hModule;          // this library's own module
extern IdCardReader* g_pReader;  // the single reader, null when not initialised
extern int g_nInitCount;         // 1 while initialised, else 0

#endif
