#include "card_data.h"

#include "seed.h"

namespace termb {

std::vector<unsigned char> FingerprintData(const Card& card) {
    Generator g(HashText("fingerprint", HashText(card.Text(TextField::name), HashText(card.Text(TextField::idNum)))));
    std::vector<unsigned char> data(static_cast<std::size_t>(card.fingerprintSize));
    for (unsigned char& b : data) b = static_cast<unsigned char>(g.Next() >> 56);
    return data;
}

std::string Base64(const std::vector<unsigned char>& data) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) n |= data[i + 2];
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < data.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < data.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

}  // namespace termb
