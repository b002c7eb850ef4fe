// libFuzzer target: el's image loader on any file, and the bitmap made of
// what it decodes. The bytes go through a file in the sandbox, as el reads
// only files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.h"
#include "el/el_bitmap.h"
#include "sandbox.h"

namespace {

constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

const std::string& ImagePath() {
    static const std::string path = fuzz::Sandbox::Instance().Root() + "image";
    return path;
}

void CheckBitmap(int bitmap) {
    int width = 0, height = 0, stride = 0;
    FUZZ_CHECK(elBitmapInfo(bitmap, &width, &height, &stride) == 0);
    FUZZ_CHECK(width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide);
    FUZZ_CHECK(static_cast<long long>(width) * height <= kMaxPixels);
    FUZZ_CHECK(stride == (width * 3 + 3) / 4 * 4);
    const unsigned char* bits = elBitmapBits(bitmap);
    FUZZ_CHECK(bits != nullptr);
    // All of it, row padding included, is readable.
    unsigned sum = 0;
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < bytes; ++i) sum += bits[i];
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("EL_LOG", "/dev/null", 0);
    ImagePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(fuzz::WriteFile(ImagePath(), std::string_view(reinterpret_cast<const char*>(data), size)));
    void* image = elLoadImage(ImagePath().c_str(), 0);
    if (!image) return 0;
    void* handle = elCreateDDB(image, 0);
    FUZZ_CHECK(handle != nullptr);
    // The bitmap no longer depends on the image.
    elReleaseImage(image);
    FUZZ_CHECK(elCreateDDB(image, 0) == nullptr);
    const int bitmap = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    CheckBitmap(bitmap);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == 0);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == -1);
    return 0;
}
