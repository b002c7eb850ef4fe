// Saving the photo and the fingerprint data of the card read last.
#ifndef IDCARD_CARD_FILES_H
#define IDCARD_CARD_FILES_H

#include <optional>
#include <string>

#include "render.h"

namespace idcard {

// Each returns what it saved, nothing when the card has no such data, and
// sets error (a sentence) when the file could not be written.
std::optional<SavedPhoto> SavePhoto(const std::string& file, std::string& error);
std::optional<SavedFingerprint> SaveFingerprint(const std::string& file, std::string& error);

}  // namespace idcard

#endif
