// Records this library's own module when the process attaches it: the SDK
// is loaded from the directory that holds the library's file.
#include "globals.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        g_hModule = nullptr;
    }
    return TRUE;
}

#else

// Without module handles, an address inside the library stands for it: the
// POSIX side of the system layer names the file that holds it.
__attribute__((constructor)) static void RecognAttach() { g_hModule = static_cast<void*>(&g_hModule); }

__attribute__((destructor)) static void RecognDetach() { g_hModule = nullptr; }

#endif
