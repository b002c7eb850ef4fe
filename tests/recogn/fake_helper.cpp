// A stand-in for recogn_helper that misbehaves as RECOGN_FAKE_HELPER says,
// staged under the helper's name: the library must survive each way.
//   init-fails           answers Init with -1
//   exit-at-start        ends before reading anything
//   garbage              answers every request after Init with bytes that are no answer
//   exit-on-read         ends when asked to read
//   silent-on-read       never answers a read (ends when its input closes)
//   oversize             announces an answer of 4 GiB to a read
//   fingerprint-overrun  a card read, a size of 4, then 8 bytes for the copy
#include <cstdlib>
#include <cstring>
#include <string>

#include "helper_protocol.h"
#include "os/process.h"

using recogn_helper::Answer;
using recogn_helper::Call;

int main() {
    const char* value = std::getenv("RECOGN_FAKE_HELPER");
    const std::string mode = value ? value : "";
    if (mode == "exit-at-start") return 3;
    for (;;) {
        std::optional<std::string> request = os::parent::ReadFrame(recogn_helper::kMaxRequestBytes);
        if (!request) return 0;
        const std::optional<Call> call = recogn_helper::DecodeRequest(*request);
        if (!call) return 1;
        Answer answer;
        answer.call = *call;
        answer.result = 0;
        if (*call == Call::Init) {
            answer.result = mode == "init-fails" ? -1 : 0;
        } else if (mode == "garbage") {
            if (!os::parent::WriteFrame("\x03garbage")) return 1;
            continue;
        } else if (*call == Call::Read && mode == "exit-on-read") {
            return 4;
        } else if (*call == Call::Read && mode == "silent-on-read") {
            while (os::parent::ReadFrame(recogn_helper::kMaxRequestBytes)) {}
            return 0;
        } else if (*call == Call::Read && mode == "oversize") {
            const unsigned char header[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            if (!os::parent::Write(header, sizeof header)) return 1;
            continue;
        } else if (*call == Call::Read) {
            answer.readStarted = true;
            answer.card.nCardType = 1;
            answer.card.strName.Assign("fake");
        } else if (*call == Call::FingerprintSize) {
            answer.result = 4;
        } else if (*call == Call::FingerprintCopy) {
            answer.bytes = "12345678";
            answer.result = 8;
        } else if (*call == Call::Photo) {
            answer.result = -1;
        }
        if (!os::parent::WriteFrame(recogn_helper::EncodeAnswer(answer))) return 1;
        if (*call == Call::Deinit) return 0;
    }
}
