// recogn_helper: the reader engine in a process of its own, for a library
// that cannot or should not load the SDK itself (platform/sdk_helper.h). It
// loads the SDK from the library's folder (its one argument; its own folder
// without one), answers the library's requests one at a time on its
// standard input and output (platform/helper_protocol.h) and ends when the library deinitialises, goes away (its input closes) or
// sends a malformed request. Its engine logs through its own el to the log
// the library uses (same folder, same environment), each line before the
// answer it goes with.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "helper_protocol.h"
#include "os/file.h"
#include "os/process.h"
#include "reader_log.h"

// The engine finds the SDK beside the module holding this address: here,
// the helper program.
void* g_hModule = &g_hModule;
// The library names its own folder, which need not be the helper's: an
// installed helper lies in a subfolder of it (platform/sdk_helper.h).
std::string g_sdkFolder;

namespace {

using recogn_helper::Answer;
using recogn_helper::Call;

// The next request's payload; nothing when the library has gone, or for a
// request over the limit (logged).
std::optional<std::string> NextRequest() {
    unsigned char header[os::kFrameHeaderBytes];
    if (!os::parent::Read(header, sizeof header)) return std::nullopt;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < sizeof header; ++i) length |= std::uint32_t{header[i]} << (8 * i);
    if (length > recogn_helper::kMaxRequestBytes) {
        ReaderLog(EL_ERROR, recogn_log::kHelperBadRequest);
        return std::nullopt;
    }
    std::string payload(length, '\0');
    if (!os::parent::Read(payload.data(), payload.size())) return std::nullopt;
    return payload;
}

void Serve(IdCardReader& reader, Call call, Answer& answer) {
    switch (call) {
        case Call::Init: answer.result = reader.Init(false); break;
        case Call::Deinit: answer.result = reader.Deinit(); break;
        case Call::Read: {
            std::lock_guard<os::RecursiveLock> guard(reader.m_cs);
            const unsigned started = reader.m_nReadsStarted;
            answer.result = reader.IdCardRead();
            answer.readStarted = reader.m_nReadsStarted != started;
            answer.card = reader.m_idCard;
            break;
        }
        case Call::Photo: {
            std::lock_guard<os::RecursiveLock> guard(reader.m_cs);
            char path[os::kMaxPath] = {0};
            answer.result = reader.PhotoFileOfCard(path) ? 0 : -1;
            if (answer.result == 0) answer.path = path;
            break;
        }
        case Call::FingerprintSize:
        case Call::FingerprintCopy:
            answer.result = reader.FPDataForHelper(call == Call::FingerprintCopy, answer.bytes,
                                                   recogn_helper::kMaxFingerprintBytes);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_sdkFolder = argv[1];
    os::parent::UseBinaryStdio();
    // One reader, as in the library; it closes the port if the library goes
    // without deinitialising.
    IdCardReader reader;
    for (;;) {
        std::optional<std::string> request = NextRequest();
        if (!request) break;
        const std::optional<Call> call = recogn_helper::DecodeRequest(*request);
        if (!call) {
            ReaderLog(EL_ERROR, recogn_log::kHelperBadRequest);
            break;
        }
        Answer answer;
        answer.call = *call;
        Serve(reader, *call, answer);
        if (!os::parent::WriteFrame(recogn_helper::EncodeAnswer(answer))) break;
        if (*call == Call::Deinit) return 0;
    }
    reader.Deinit();
    return 0;
}
