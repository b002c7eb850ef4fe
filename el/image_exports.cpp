// elLoadImage and elReleaseImage.
#include "image_registry.h"
#include "el/el_api.h"

extern "C" EL_EXPORT void* EL_CALL elLoadImage(const char* path, int /*flags*/) {
    try {
        return el::RegisterImage(el::DecodeImageFile(path));
    } catch (...) {
        return nullptr;  // out of memory
    }
}

extern "C" EL_EXPORT void EL_CALL elReleaseImage(void* image) { el::ReleaseImage(image); }
