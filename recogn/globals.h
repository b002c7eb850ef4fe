// Process-wide state of the library.
#ifndef RECOGN_GLOBALS_H
#define RECOGN_GLOBALS_H

#include <string>

#include "IdCardReader.h"

extern void* g_hModule;          // this library's own module
extern IdCardReader* g_pReader;  // the single reader, null when not initialised
extern int g_nInitCount;         // 1 while initialised, else 0
// The folder the SDK is loaded from when it is not the one of g_hModule's
// file (with its trailing separator): the helper's, named by the library
// that started it. Empty in the library itself.
extern std::string g_sdkFolder;

#endif
