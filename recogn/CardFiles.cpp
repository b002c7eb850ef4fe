// The photo and fingerprint files that the SDK leaves in its temporary
// directory after a read.
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "IdCardReader.h"
#include "el/el_api.h"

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
    dir[kTempDirBufferSize - 1] = '\0';  // a directory text without NUL ends here
    // The SDK's directory text carries its own trailing separator.
    int n = std::snprintf(path, os::kMaxPath, "%s%s", dir, name);
    // An empty text names no folder: the bare name would be looked up in
    // the host's current folder, whose files are not the card's.
    return dir[0] != '\0' && n >= 0 && static_cast<std::size_t>(n) < os::kMaxPath;
}

int IdCardReader::IdCardGetPhoto() {
    char path[os::kMaxPath] = {0};
    void* image = nullptr;
    {
        // The SDK is not safe for concurrent use, and a read by the detection
        // thread rewrites the file: hold the lock from GetTempDir to the load.
        std::lock_guard<os::RecursiveLock> guard(m_cs);
        if (!SdkFilePath("zp.bmp", path) || !os::PathExists(path)) {
            elWriteInfo(EL_ERROR, "(%s)id card image not exist! %s", "IdCardReader::IdCardGetPhoto", path);
            return 0;
        }
        image = elLoadImage(path, 0);
    }
    if (!image) {
        elWriteInfo(EL_ERROR, "(%s) %s %s", "IdCardReader::IdCardGetPhoto", "load idcard image failed", path);
        return 0;
    }
    void* bitmap = elCreateDDB(image, 0);
    elReleaseImage(image);
    return static_cast<int>(reinterpret_cast<std::intptr_t>(bitmap));
}

int IdCardReader::GetFPData(void* buf, int* len) {
    *len = -1;
    char path[os::kMaxPath] = {0};
    std::lock_guard<os::RecursiveLock> guard(m_cs);
    if (!SdkFilePath("FP.DAT", path) || !os::PathExists(path)) {
        elWriteInfo(EL_ERROR, "(%s)id card FP data not exist! %s", "IdCardReader::GetFPData", path);
        return -1;
    }
    FilePtr file(os::OpenFileForRead(path));
    if (!file) {
        elWriteInfo(EL_ERROR, "(%s)Open FP data failed! %s", "IdCardReader::GetFPData", path);
        return -1;
    }
    // The int the host is told must hold the size; a size past 2 GiB is
    // refused, never cut.
    long long size = os::FileSize(file.get());
    if (size < 0 || size > 0x7FFFFFFFLL) {
        elWriteInfo(EL_ERROR, "(%s)Open FP data failed! %s", "IdCardReader::GetFPData", path);
        return -1;
    }
    *len = static_cast<int>(size);
    if (buf) {
        std::fread(buf, 1, static_cast<std::size_t>(size), file.get());
    }
    return *len;
}
