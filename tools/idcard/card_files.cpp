#include "card_files.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "bitmap.h"
#include "recogn.h"

namespace idcard {
namespace {

bool WriteBytes(const std::string& file, const unsigned char* data, std::size_t size) {
    std::ofstream out(std::filesystem::u8path(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

}  // namespace

std::optional<SavedPhoto> SavePhoto(const std::string& file, std::string& error) {
    auto bitmap = TakePhotoBitmap(GetIdCardPhoto());
    if (!bitmap) return std::nullopt;
    std::vector<unsigned char> bmp = EncodeBmp(*bitmap);
    if (!WriteBytes(file, bmp.data(), bmp.size())) {
        error = "the photo could not be written to " + file;
        return std::nullopt;
    }
    return SavedPhoto{file, bitmap->width, bitmap->height};
}

std::optional<SavedFingerprint> SaveFingerprint(const std::string& file, std::string& error) {
    // Size first, then a buffer that large.
    int size = -1;
    if (GetIdcardFPData(nullptr, &size) < 0 || size < 0) return std::nullopt;
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    int copied = size;
    if (GetIdcardFPData(data.data(), &copied) != size) return std::nullopt;
    if (!WriteBytes(file, data.data(), data.size())) {
        error = "the fingerprint data could not be written to " + file;
        return std::nullopt;
    }
    return SavedFingerprint{file, size};
}

}  // namespace idcard
