// Where the SDK runs: in this process (the default) or in the SDK helper
// program beside this library (platform/sdk_helper.h), chosen at Init by
// the sdk_process setting; and the calls as the helper answers them. The
// card record stays here: a read through the helper brings the whole
// record back, so field queries never leave this process.
#include <cstring>
#include <mutex>
#include <string>

#include "IdCardReader.h"
#include "globals.h"
#include "el/el_api.h"
#include "os/file.h"
#include "os/library.h"
#include "os/library_probe.h"
#include "os/module_folder.h"
#include "os/text.h"
#include "reader_log.h"
#include "sdk_helper.h"
#include "sdk_setting.h"

bool IdCardReader::HelperAsked(const std::string& folder) {
    // The environment wins over the file (tests, a one-off run).
    const recogn_setting::SdkProcessSetting setting = recogn_setting::ReadSdkProcessSetting(folder);
    if (!setting.Known()) ReaderLog(EL_WARN, recogn_log::kUnknownSdkProcess, setting.Value().c_str());
    return setting.AsksForHelper();
}

int IdCardReader::InitHelper(const std::string& folder) {
    // The helper is started by full path only: a library loaded by a
    // relative name has its folder named in full by the system.
    std::string dir = folder;
    if (std::optional<std::string> full = os::FullFolderOf(g_hModule)) {
        if (!full->empty()) dir = *full;
    }
    // The helper writes the engine's lines, so this process's el may see
    // its first call only much later, on the detection thread, when the host
    // may be changing its environment: el reads its settings now, within
    // InitIdCard, as it does in-process.
    elGetLogPath(nullptr, 0);
    // The SDK's header picks the helper that can load it.
    const std::string sdkPath = folder + os::LibraryFileName("termb");
    m_pHelper = SdkHelper::Start(dir, os::LibraryBits(os::AnsiToUtf8(sdkPath)));
    return m_pHelper ? 0 : -1;
}

int IdCardReader::HelperRead() {
    recogn_helper::Answer answer;
    if (!m_pHelper->Ask(recogn_helper::Call::Read, answer, recogn_log::kHelperReadFault)) {
        // Whatever the helper had read is lost with it: the record holds no
        // card from here on, and nothing is called back.
        m_idCard.Reset();
        m_nFPSizeReported.reset();
        return -1;
    }
    if (answer.readStarted) m_nFPSizeReported.reset();
    m_idCard = answer.card;
    return answer.result;
}

bool IdCardReader::HelperPhotoFile(char* path) {
    recogn_helper::Answer answer;
    if (!m_pHelper->Ask(recogn_helper::Call::Photo, answer, recogn_log::kHelperPhotoFault)) return false;
    if (answer.result != 0) return false;  // the helper has logged why
    if (answer.path.size() >= os::kMaxPath) {
        m_pHelper->Fault(recogn_log::kHelperPhotoFault, "a path too long for this library");
        return false;
    }
    std::memcpy(path, answer.path.c_str(), answer.path.size() + 1);
    return true;
}

int IdCardReader::HelperFPData(void* buf, int* len) {
    *len = -1;
    std::lock_guard<os::RecursiveLock> guard(m_cs);
    recogn_helper::Answer answer;
    const auto call = buf ? recogn_helper::Call::FingerprintCopy : recogn_helper::Call::FingerprintSize;
    if (!m_pHelper->Ask(call, answer, recogn_log::kHelperFingerprintFault)) return -1;
    if (answer.result < 0) return -1;  // the helper has logged why
    if (!buf) {
        m_nFPSizeReported = answer.result;
        *len = answer.result;
        return *len;
    }
    // The host's buffer holds what it was told; the helper checks that too,
    // but its answer does not get to write past it.
    if (m_nFPSizeReported && answer.result > *m_nFPSizeReported) {
        m_pHelper->Fault(recogn_log::kHelperFingerprintFault, "more fingerprint bytes than the size reported");
        return -1;
    }
    if (!answer.bytes.empty()) std::memcpy(buf, answer.bytes.data(), answer.bytes.size());
    *len = answer.result;
    return *len;
}
