// What the simulated SDK itself gives for a scenario's card, to hold the
// tool's output against: the photo file and the fingerprint file it writes
// on a read, and the fields it serves.
#ifndef TESTS_TOOL_SDK_REFERENCE_H
#define TESTS_TOOL_SDK_REFERENCE_H

#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tool_test {

// zp.bmp and FP.DAT as the SDK in bin/ writes them when it reads the card
// lying on the reader in the scenario (JSON text); empty when none.
struct SdkFiles {
    std::string photoBmp;
    std::string fingerprint;
};
SdkFiles SdkFilesFor(const std::string& scenarioJson);

// The value of every field index (1..18) for the scenario's first card, as
// the tool shows it (UTF-8), read straight from the scenario: table A for
// types 1 and 3, table B for type 2. Nothing where the API gives -1, nor
// for a number the card does not carry (the API's text "-1").
using ExpectedFields = std::array<std::optional<std::string>, 18>;
ExpectedFields ExpectedFieldsOf(const nlohmann::json& scenario, std::size_t card = 0);

// A 24-bit BMP file's size and pixel rows (bottom row first); nothing when
// the bytes are not a well-formed one.
struct Bmp {
    int width = 0;
    int height = 0;
    std::string pixels;
};
std::optional<Bmp> ParseBmp(const std::string& bytes);

}  // namespace tool_test

#endif
