#include "card_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "idcard/photo.h"
#include "os/file.h"
#include "recogn.h"

namespace idcard {
namespace {

// Nothing when all was written, else the system's words.
std::optional<std::string> WriteBytes(const std::string& file, const unsigned char* data, std::size_t size) {
    std::FILE* out = os::OpenFileUtf8(file, "wb");
    if (!out) return std::string(std::strerror(errno));
    bool written = std::fwrite(data, 1, size, out) == size;
    int error = errno;
    // Closing flushes: a full disk shows here.
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) return std::string(std::strerror(error));
    return std::nullopt;
}

}  // namespace

void SavePhoto(const std::string& file, SavedFiles& files) {
    auto bitmap = TakePhotoBitmap(GetIdCardPhoto());
    if (!bitmap) return;
    std::vector<unsigned char> bmp = EncodeBmp(*bitmap);
    if (auto reason = WriteBytes(file, bmp.data(), bmp.size())) {
        files.photoError = UnsavedFile{file, *reason};
    } else {
        files.photo = SavedPhoto{file, bitmap->width, bitmap->height};
    }
}

void SaveFingerprint(const std::string& file, SavedFiles& files) {
    // Size first, then a buffer that large.
    int size = -1;
    if (GetIdcardFPData(nullptr, &size) < 0 || size < 0) return;
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    int copied = size;
    if (GetIdcardFPData(data.data(), &copied) != size) return;
    if (auto reason = WriteBytes(file, data.data(), data.size())) {
        files.fingerprintError = UnsavedFile{file, *reason};
    } else {
        files.fingerprint = SavedFingerprint{file, size};
    }
}

}  // namespace idcard
