#include "host_checks.h"

#include <climits>
#include <cstring>
#include <memory>

#include "bitmap_check.h"
#include "check.h"
#include "el/el_bitmap.h"
#include "recogn.h"

namespace fuzz {

namespace {
// 128 bytes (the SDK's text buffer) and the NUL.
constexpr int kLongestField = 129;
constexpr int kFieldCount = 18;
}  // namespace

void CheckField(int index, bool initialised) {
    const int size = GetIdCardData(index, nullptr);
    if (!initialised || index < 1 || index > kFieldCount) FUZZ_CHECK(size == -1);
    FUZZ_CHECK(size == -1 || (size >= 1 && size <= kLongestField));
    if (size < 1) return;
    FUZZ_CHECK(GetIdCardData(index, nullptr) == size);
    std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(size)]);
    std::memset(out.get(), 0x5A, static_cast<std::size_t>(size));
    FUZZ_CHECK(GetIdCardData(index, out.get()) == size);
    // One text, ending in the NUL the size counts: a host's strlen sees it whole.
    FUZZ_CHECK(out[static_cast<std::size_t>(size - 1)] == '\0');
    FUZZ_CHECK(std::strlen(out.get()) == static_cast<std::size_t>(size - 1));
}

void CheckAllFields(bool initialised) {
    for (int index = -1; index <= kFieldCount + 1; ++index) CheckField(index, initialised);
    CheckField(INT_MIN, initialised);
    CheckField(INT_MAX, initialised);
}

std::vector<std::optional<std::string>> FieldValues() {
    std::vector<std::optional<std::string>> values;
    for (int index = 1; index <= kFieldCount; ++index) {
        const int size = GetIdCardData(index, nullptr);
        if (size < 1) {
            values.emplace_back();
            continue;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        GetIdCardData(index, &value[0]);
        value.pop_back();
        values.emplace_back(std::move(value));
    }
    return values;
}

void CheckPhoto(bool initialised) {
    const int bitmap = GetIdCardPhoto();
    if (!initialised) FUZZ_CHECK(bitmap == 0);
    FUZZ_CHECK(bitmap >= 0);
    if (bitmap == 0) return;
    CheckBitmapReadable(bitmap);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == 0);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == -1);
    FUZZ_CHECK(elBitmapBits(bitmap) == nullptr);
}

void CheckFingerprint(bool initialised, const std::optional<std::string>& expected) {
    FUZZ_CHECK(GetIdcardFPData(nullptr, nullptr) == -1);
    int len = INT_MIN;
    const int size = GetIdcardFPData(nullptr, &len);
    FUZZ_CHECK(size >= -1);
    if (!initialised) {
        FUZZ_CHECK(size == -1);
        return;
    }
    FUZZ_CHECK(len == size);
    if (expected) FUZZ_CHECK(size == static_cast<int>(expected->size()));
    if (size < 0) return;
    // A block of exactly that size (new char[0] for an empty file).
    std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(size)]);
    len = INT_MIN;
    FUZZ_CHECK(GetIdcardFPData(buf.get(), &len) == size);
    FUZZ_CHECK(len == size);
    if (expected) FUZZ_CHECK(std::memcmp(buf.get(), expected->data(), expected->size()) == 0);
}

}  // namespace fuzz
