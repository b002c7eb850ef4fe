// The photo and fingerprint files that the SDK leaves in its temporary
// directory after a read.
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "os/file.h"
#include "reader_log.h"

namespace {
constexpr int kTempDirBufferSize = 128;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool IdCardReader::SdkFilePath(const char* name, char* path) {
    char dir[kTempDirBufferSize] = {0};
    m_pFunGetTempDir(dir, kTempDirBufferSize);
    // A text that fills the buffer (no NUL before its last byte) was cut to
    // fit, and what is left of it names another folder.
    const bool cut = std::memchr(dir, '\0', kTempDirBufferSize - 1) == nullptr;
    dir[kTempDirBufferSize - 1] = '\0';
    // The SDK's directory text carries its own trailing separator.
    int n = std::snprintf(path, os::kMaxPath, "%s%s", dir, name);
    // An empty text names no folder: the bare name would be looked up in
    // the host's current folder, whose files are not the card's.
    return !cut && dir[0] != '\0' && n >= 0 && static_cast<std::size_t>(n) < os::kMaxPath;
}

bool IdCardReader::WrittenByThisRead(os::FileTime lastWrite) const {
    // File times are coarse (and under Wine taken from another clock than
    // the read's start): a file stamped up to a second before the start is
    // still this read's.
    return !m_readStart || lastWrite >= *m_readStart - os::kFileTicksPerSecond;
}

bool IdCardReader::PhotoFileOfCard(char* path) {
    const bool named = SdkFilePath("zp.bmp", path);
    if (named && m_bPhotoFailed) {
        ReaderLog(EL_ERROR, recogn_log::kPhotoNotRead, path);
        return false;
    }
    os::FileTime written = 0;
    if (!named || !os::PathExists(path, &written)) {
        ReaderLog(EL_ERROR, recogn_log::kPhotoMissing, path);
        return false;
    }
    if (!WrittenByThisRead(written)) {
        ReaderLog(EL_ERROR, recogn_log::kPhotoOlderThanRead, path);
        return false;
    }
    return true;
}

int IdCardReader::IdCardGetPhoto() {
    char path[os::kMaxPath] = {0};
    void* image = nullptr;
    {
        // The SDK is not safe for concurrent use, and a read by the detection
        // thread rewrites the file: hold the lock from GetTempDir to the load.
        // Through the helper, its checks name the file, and the lock keeps
        // every read (each goes through this process) away until it is loaded.
        std::lock_guard<os::RecursiveLock> guard(m_cs);
        if (m_pHelper ? !HelperPhotoFile(path) : !PhotoFileOfCard(path)) return 0;
        image = elLoadImage(path, 0);
    }
    if (!image) {
        ReaderLog(EL_ERROR, recogn_log::kPhotoLoadFailed, path);
        return 0;
    }
    void* bitmap = elCreateDDB(image, 0);
    elReleaseImage(image);
    return static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap));
}

int IdCardReader::GetFPData(void* buf, int* len) {
    if (m_pHelper) return HelperFPData(buf, len);
    return FPData(buf, len, nullptr, buf != nullptr, 0x7FFFFFFF);
}

int IdCardReader::FPDataForHelper(bool copy, std::string& bytes, std::size_t maxBytes) {
    int len = -1;
    return FPData(nullptr, &len, &bytes, copy, maxBytes);
}

int IdCardReader::FPData(void* buf, int* len, std::string* bytes, bool copy, std::size_t maxBytes) {
    *len = -1;
    char path[os::kMaxPath] = {0};
    std::lock_guard<os::RecursiveLock> guard(m_cs);
    os::FileTime written = 0;
    if (!SdkFilePath("FP.DAT", path) || !os::PathExists(path, &written)) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintMissing, path);
        return -1;
    }
    if (!WrittenByThisRead(written)) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintOlderThanRead, path);
        return -1;
    }
    FilePtr file(os::OpenFileForRead(path));
    if (!file) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintOpenFailed, path);
        return -1;
    }
    // The int the host is told must hold the size; a size past 2 GiB is
    // refused, never cut.
    long long size = os::FileSize(file.get());
    if (size < 0 || size > 0x7FFFFFFFLL) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintOpenFailed, path);
        return -1;
    }
    if (static_cast<unsigned long long>(size) > maxBytes) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintTooLarge, path);
        return -1;
    }
    if (!copy) {
        m_nFPSizeReported = static_cast<int>(size);
        *len = static_cast<int>(size);
        return *len;
    }
    // The host's buffer holds what its size query was told: a file that has
    // grown since would overrun it.
    if (m_nFPSizeReported && size > *m_nFPSizeReported) {
        ReaderLog(EL_ERROR, recogn_log::kFingerprintGrown, path);
        return -1;
    }
    if (bytes) {
        bytes->resize(static_cast<std::size_t>(size));
        buf = bytes->data();
    }
    // A file that has shrunk gives fewer bytes: the count is what was copied.
    *len = static_cast<int>(std::fread(buf, 1, static_cast<std::size_t>(size), file.get()));
    if (bytes) bytes->resize(static_cast<std::size_t>(*len));
    return *len;
}
