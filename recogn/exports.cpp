// The eight exported functions. Each one but the two lifecycle calls looks
// up the single reader and forwards to one of its methods.
#include "globals.h"

void* g_hModule = nullptr;
IdCardReader* g_pReader = nullptr;
int g_nInitCount = 0;
std::string g_sdkFolder;

extern "C" {

RECOGN_API int RECOGN_CALL InitIdCard(void) {
    if (g_nInitCount != 0) return -1;
    if (g_pReader) return -1;
    try {
        g_pReader = new IdCardReader();
    } catch (...) {  // out of memory: nothing may throw past the export
        return -1;
    }
    if (g_pReader->Init() != 0) {
        delete g_pReader;
        g_pReader = nullptr;
        return -1;
    }
    g_nInitCount = 1;
    return 0;
}

RECOGN_API int RECOGN_CALL DeinitIdCard(void) {
    if (g_nInitCount <= 0) return -1;
    if (!g_pReader) return -1;
    if (g_pReader->Deinit() != 0) return -1;
    delete g_pReader;
    g_pReader = nullptr;
    g_nInitCount = 0;
    return 0;
}

RECOGN_API int RECOGN_CALL ReadIdCard(void) {
    if (!g_pReader) return -1;
    return g_pReader->ReadCardLocked();
}

RECOGN_API int RECOGN_CALL GetIdCardData(int index, char* out) {
    if (!g_pReader) return -1;
    return g_pReader->IdCardGetData(out, index);
}

RECOGN_API int RECOGN_CALL DiscernIdCard(IdCardDetectCallback callback, int userData) {
    if (!g_pReader) return -1;
    return g_pReader->StartIdCard(callback, userData);
}

RECOGN_API int RECOGN_CALL StopIdCardDiscern(void) {
    if (!g_pReader) return -1;
    return g_pReader->StopIdCard();
}

RECOGN_API int RECOGN_CALL GetIdCardPhoto(void) {
    if (!g_pReader) return 0;
    return g_pReader->IdCardGetPhoto();
}

RECOGN_API int RECOGN_CALL GetIdcardFPData(void* buf, int* len) {
    if (!len) return -1;  // nothing to report the size through
    if (!g_pReader) return -1;
    return g_pReader->GetFPData(buf, len);
}

}  // extern "C"
