// Construction, Init (load the SDK beside this library, bind it, open the
// port) and Deinit.
#include "IdCardReader.h"

#include <cstdio>
#include <cstring>

#include "globals.h"
#include "el/el_api.h"
#include "reader_log.h"

IdCardReader::IdCardReader()
    : m_hDll(nullptr), m_bStop(false), m_pfnCallback(nullptr), m_nUserData(0) {}

IdCardReader::~IdCardReader() = default;

int IdCardReader::Init() {
    if (m_hDll) {
        ReaderLog(EL_WARN, recogn_log::kAlreadyInited);
        return -1;
    }

    char modulePath[os::kMaxPath] = {0};
    char sdkPath[os::kMaxPath] = {0};
    bool fits = os::ModulePath(g_hModule, modulePath, sizeof modulePath);
    if (fits) {
        // The directory is everything before the last separator; empty when
        // there is none.
        const char* sep = os::LastSeparator(modulePath);
        std::size_t dirLength = sep ? static_cast<std::size_t>(sep - modulePath) : 0;
        modulePath[dirLength] = '\0';
        int n = std::snprintf(sdkPath, sizeof sdkPath, "%s%c%s", modulePath, os::kSeparator,
                              os::kSdkFileName);
        fits = n > 0 && static_cast<std::size_t>(n) < sizeof sdkPath;
    }
    if (!fits) {
        ReaderLog(EL_ERROR, recogn_log::kSdkPathTooLong);
        return -1;
    }

    m_hDll = os::LoadLibraryAt(sdkPath);
    if (!m_hDll) {
        ReaderLog(EL_FATAL, recogn_log::kLoadLibraryFailed, sdkPath);
        return -1;
    }

    // A failed Init unloads what it loaded, so a later InitIdCard starts clean.
    if (BindSdk() != 0) {
        UnloadSdk();
        return -1;
    }
    if (m_pFunInitCommExt() < 0) {
        ReaderLog(EL_ERROR, recogn_log::kInitCommFailed);
        UnloadSdk();
        return -1;
    }
    ReaderLog(EL_INFO, recogn_log::kInitCommOk);
    return 0;
}

int IdCardReader::Deinit() {
    if (OnDetectionThread()) {
        // Unloading the SDK under the running detection thread would pull
        // the code from under it.
        ReaderLog(EL_ERROR, recogn_log::kDeinitInCallback);
        return -1;
    }
    StopIdCard();
    if (m_pFunCloseComm) m_pFunCloseComm();
    if (!m_hDll) return -1;
    UnloadSdk();
    return 0;
}
