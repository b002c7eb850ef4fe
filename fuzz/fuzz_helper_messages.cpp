// libFuzzer target: the messages between recogn and its SDK helper, as
// either side decodes them. The first byte picks the side (a request for
// the helper, or an answer to one of the calls for the library); the rest
// is the message. Whatever decodes must hold only what the other side may
// be handed, and encode back to the very same bytes (one form per message,
// so nothing is read that was not checked).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "helper_protocol.h"

using recogn_helper::Answer;
using recogn_helper::Call;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view message(reinterpret_cast<const char*>(data) + 1, size - 1);
    const unsigned side = data[0] % 7;
    if (side == 0) {
        const std::optional<Call> call = recogn_helper::DecodeRequest(message);
        if (call) FUZZ_CHECK(recogn_helper::EncodeRequest(*call) == message);
        return 0;
    }
    const Call asked = static_cast<Call>(side);
    Answer answer;
    if (!recogn_helper::DecodeAnswer(message, asked, answer)) return 0;
    FUZZ_CHECK(answer.call == asked);
    FUZZ_CHECK(answer.result >= -1);
    FUZZ_CHECK(answer.path.size() <= recogn_helper::kMaxPathBytes);
    FUZZ_CHECK(answer.path.find('\0') == std::string::npos);
    if (asked == Call::FingerprintCopy && answer.result >= 0) {
        FUZZ_CHECK(answer.bytes.size() == static_cast<std::size_t>(answer.result));
    }
    FUZZ_CHECK(answer.bytes.size() <= recogn_helper::kMaxFingerprintBytes);
    for (const CardText* text : {&answer.card.strName, &answer.card.strAddress, &answer.card.strSAMID}) {
        FUZZ_CHECK(text->view().size() <= CardText::kCapacity);
    }
    FUZZ_CHECK(recogn_helper::EncodeAnswer(answer) == message);
    return 0;
}
