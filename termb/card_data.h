// Data a card holds besides its fields and photo, and its base64 form.
#ifndef TERMB_CARD_DATA_H
#define TERMB_CARD_DATA_H

#include <string>
#include <vector>

#include "scenario.h"

namespace termb {

// The fingerprint data (fingerprintSize bytes), the same for the same card.
std::vector<unsigned char> FingerprintData(const Card& card);

std::string Base64(const std::vector<unsigned char>& data);

}  // namespace termb

#endif
