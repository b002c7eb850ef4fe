#include "idcard/serve/card_capture.h"

#include "idcard/render.h"
#include "recogn.h"

// stb's PNG writer, compiled into this file only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

namespace idcard::serve {

CardCapture CaptureCard(bool withFingerprint, bool simulated) {
    CardCapture capture;
    capture.simulated = simulated;
    capture.card = QueryCard();
    capture.photo = TakePhotoBitmap(GetIdCardPhoto());
    if (withFingerprint) {
        int size = -1;
        if (GetIdcardFPData(nullptr, &size) >= 0 && size >= 0) {
            std::vector<unsigned char> data(static_cast<std::size_t>(size));
            int copied = size;
            if (GetIdcardFPData(data.data(), &copied) == size) capture.fingerprint = std::move(data);
        }
    }
    return capture;
}

std::vector<unsigned char> EncodePng(const Bitmap24& bitmap) {
    // BMP rows (bottom first, blue-green-red) to PNG rows (top first, RGB).
    const std::size_t width = static_cast<std::size_t>(bitmap.width);
    const std::size_t height = static_cast<std::size_t>(bitmap.height);
    std::vector<unsigned char> rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* from = &bitmap.rows[(height - 1 - y) * bitmap.Stride()];
        unsigned char* to = &rgb[y * width * 3];
        for (std::size_t x = 0; x < width; ++x) {
            to[x * 3 + 0] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3 + 0];
        }
    }
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        auto* bytes = static_cast<unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, bitmap.width, bitmap.height, 3, rgb.data(), bitmap.width * 3)) {
        png.clear();
    }
    return png;
}

std::string Base64(const unsigned char* data, std::size_t size) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned value = static_cast<unsigned>(data[i]) << 16;
        if (i + 1 < size) value |= static_cast<unsigned>(data[i + 1]) << 8;
        if (i + 2 < size) value |= data[i + 2];
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += i + 1 < size ? kDigits[(value >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[value & 63] : '=';
    }
    return out;
}

std::string CaptureJson(const CardCapture& capture) {
    nlohmann::ordered_json json = CardJson(capture.card, capture.simulated);
    json["photo"] = nullptr;
    if (capture.photo) {
        std::vector<unsigned char> png = EncodePng(*capture.photo);
        if (!png.empty()) {
            json["photo"] = {{"png", Base64(png.data(), png.size())},
                             {"width", capture.photo->width},
                             {"height", capture.photo->height}};
        }
    }
    json["fingerprint"] = nullptr;
    if (capture.fingerprint) {
        json["fingerprint"] = {{"base64", Base64(capture.fingerprint->data(), capture.fingerprint->size())},
                               {"bytes", capture.fingerprint->size()}};
    }
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace idcard::serve
