// libFuzzer target: el's image loader on any file, and the bitmap made of
// what it decodes. The bytes go through a file in the sandbox, as el reads
// only files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bitmap_check.h"
#include "check.h"
#include "el/el_bitmap.h"
#include "sandbox.h"

namespace {

const std::string& ImagePath() {
    static const std::string path = fuzz::Sandbox::Instance().Root() + "image";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::LogIntoSandbox();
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
    fuzz::CheckBitmapReadable(bitmap);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == 0);
    FUZZ_CHECK(elDeleteBitmap(bitmap) == -1);
    return 0;
}
