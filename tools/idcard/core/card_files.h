// Saving the photo and the fingerprint data of the card read last.
#ifndef IDCARD_CARD_FILES_H
#define IDCARD_CARD_FILES_H

#include <optional>
#include <string>

#include "idcard/render.h"

namespace idcard {

// Each saves to file (UTF-8) and notes in files what became of it: saved,
// could not be written, or neither when the card has no such data.
void SavePhoto(const std::string& file, SavedFiles& files);
void SaveFingerprint(const std::string& file, SavedFiles& files);

}  // namespace idcard

#endif
