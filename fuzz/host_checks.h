// The calls a host makes on recogn's exports, each checked against what
// hosts rely on: sizes that hold the copies, copies that stay inside them,
// answers from the documented set, bitmaps that are what their info says.
// Buffers are heap blocks of exactly the size asked for, so AddressSanitizer
// sees any byte written past it.
#ifndef FUZZ_HOST_CHECKS_H
#define FUZZ_HOST_CHECKS_H

#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// The field query: size with a null buffer, then the copy.
void CheckField(int index, bool initialised);
// Every index a host might try, in range or not.
void CheckAllFields(bool initialised);
// Fields 1 to 18 as a host reads them; none where the size query says -1.
std::vector<std::optional<std::string>> FieldValues();
// The photo as a bitmap, its pixels read through, and the bitmap freed.
void CheckPhoto(bool initialised);
// The fingerprint size, then the copy; when `expected` is set (the bytes of
// FP.DAT where the library looks for it), the copy must be those bytes.
void CheckFingerprint(bool initialised, const std::optional<std::string>& expected);

}  // namespace fuzz

#endif
