// A card as the bridge hands it to pages: copied out of the library in one
// go (inside the detection callback, or right after a read), then turned
// into the JSON of `idcard read --json` with the photo as PNG.
#ifndef IDCARD_SERVE_CARD_CAPTURE_H
#define IDCARD_SERVE_CARD_CAPTURE_H

#include <optional>
#include <string>
#include <vector>

#include "idcard/photo.h"
#include "idcard/card.h"

namespace idcard::serve {

struct CardCapture {
    Card card;
    bool simulated = false;  // served by the simulated SDK
    std::optional<Bitmap24> photo;
    // Only when the bridge hands out fingerprint data.
    std::optional<std::vector<unsigned char>> fingerprint;
};

// Copies the card read last: its fields, its photo and, when asked, its
// fingerprint data. Only calls GetIdCardData, GetIdCardPhoto and
// GetIdcardFPData, so it is safe inside the detection callback.
CardCapture CaptureCard(bool withFingerprint, bool simulated);

// {"card_type": ..., "fields": {...}, "photo": {"png": base64, "width",
// "height"} or null, "fingerprint": {"base64", "bytes"} or null}, compact.
std::string CaptureJson(const CardCapture& capture);

// The bytes of a PNG file of the bitmap (8-bit RGB).
std::vector<unsigned char> EncodePng(const Bitmap24& bitmap);
std::string Base64(const unsigned char* data, std::size_t size);

}  // namespace idcard::serve

#endif
