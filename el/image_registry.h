// The images handed out by elLoadImage and not yet released. Hosts get a
// bare pointer; looking it up here lets el refuse a pointer it never made or
// has already freed, instead of crashing on it.
#ifndef EL_IMAGE_REGISTRY_H
#define EL_IMAGE_REGISTRY_H

#include <memory>

#include "image.h"

namespace el {

// Takes ownership; the returned pointer is the host's name for the image.
void* RegisterImage(std::unique_ptr<Image> image);

// The live image of that name, or null. The image stays valid for the
// holder even if it is released meanwhile.
std::shared_ptr<const Image> FindImage(const void* name);

// Frees the image; unknown names are ignored.
void ReleaseImage(const void* name);

}  // namespace el

#endif
