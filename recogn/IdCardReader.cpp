// Construction, Init (load the SDK beside this library, bind it, open the
// port) and Deinit.
#include "IdCardReader.h"

#include <optional>
#include <string>

#include "globals.h"
#include "os/file.h"
#include "os/library.h"
#include "os/module_folder.h"
#include "el/el_api.h"
#include "reader_log.h"
#include "sdk_helper.h"

IdCardReader::IdCardReader() : m_bStop(false), m_pfnCallback(nullptr), m_nUserData(0) {}

IdCardReader::~IdCardReader() = default;

int IdCardReader::Init(bool allowHelper) {
    if (Inited()) {
        ReaderLog(EL_WARN, recogn_log::kAlreadyInited);
        return -1;
    }

    // The SDK lies in the folder of this library's own file (a file name
    // without a folder part gives the bare root, as it always has); the
    // helper's is the library's folder.
    std::optional<std::string> folder = g_sdkFolder.empty() ? os::FolderOf(g_hModule) : g_sdkFolder;
    std::string dir, sdkPath;
    if (folder) {
        dir = folder->empty() ? std::string(1, os::kSeparator) : *folder;
        sdkPath = dir + os::LibraryFileName("termb");
    }
    if (!folder || sdkPath.size() >= os::kMaxPath) {
        ReaderLog(EL_ERROR, recogn_log::kSdkPathTooLong);
        return -1;
    }
    if (allowHelper && HelperAsked(dir)) return InitHelper(dir);

    m_hDll = os::Library::Load(sdkPath.c_str());
    if (!m_hDll) {
        // An SDK of the other bitness (a 32-bit one beside a 64-bit
        // library) is reached through the helper built for it.
        if (allowHelper && m_hDll.Failure() == os::LoadFailure::WrongFormat) {
            ReaderLog(EL_WARN, recogn_log::kSdkOtherBitness, sdkPath.c_str());
            return InitHelper(dir);
        }
        ReaderLog(EL_FATAL, recogn_log::kLoadLibraryFailed, sdkPath.c_str());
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
    if (m_pHelper) {
        // The helper closes the port and unloads the SDK, and ends; a
        // helper that failed earlier is gone already.
        m_pHelper->Deinit();
        std::lock_guard<os::RecursiveLock> guard(m_cs);
        m_pHelper.reset();
        return 0;
    }
    if (m_pFunCloseComm) m_pFunCloseComm();
    if (!m_hDll) return -1;
    UnloadSdk();
    return 0;
}
