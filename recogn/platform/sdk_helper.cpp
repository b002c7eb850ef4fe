// The host's side of the SDK helper: starting it from this library's own
// folder, the round trips, and its end.
#include "sdk_helper.h"

#include "el/el_api.h"
#include "os/file.h"
#include "os/file_clock.h"
#include "os/text.h"
#include "reader_log.h"
#include "sdk_setting.h"

namespace {

// How long the helper gets to end by itself once its input is closed.
constexpr std::chrono::milliseconds kExitGrace{2000};

static_assert(SdkHelper::kAnswerTimeout == std::chrono::seconds(10), "the timeout's line says 10 s");

std::string Describe(const os::IoResult& result) {
    switch (result.status) {
        case os::IoStatus::Done: return "malformed answer";
        case os::IoStatus::Ended: return "the helper has ended";
        case os::IoStatus::TimedOut: return "no answer within 10 s";
        case os::IoStatus::Failed: return "pipe failed: " + result.error;
    }
    return "pipe failed";
}

}  // namespace

std::unique_ptr<SdkHelper> SdkHelper::Start(const std::string& folder, int sdkBits) {
    const std::string fileName = recogn_setting::HelperFileName(sdkBits);
    const std::string path = recogn_setting::HelperPath(
        folder, sdkBits, [](const std::string& place) { return os::PathExists(place.c_str()); });
#if defined(_WIN64)
    // The helper of the other bitness is said; the usual one is not, so that
    // the lines stay those of the SDK in-process.
    if (sdkBits == 32) ReaderLog(EL_INFO, recogn_log::kHelperChosen, ("32-bit, " + fileName).c_str());
#endif
    if (!os::PathExists(path.c_str())) {
        ReaderLog(EL_ERROR, recogn_log::kHelperMissing, path.c_str());
        return nullptr;
    }
    os::ProcessOptions options;
    options.program = os::AnsiToUtf8(path);
    // The helper loads the SDK from this library's folder, wherever it lies.
    options.arguments.push_back(os::AnsiToUtf8(folder));
    options.exitGrace = kExitGrace;
    std::string why;
    std::optional<os::Process> process = os::Process::Start(options, why);
    if (!process) {
        ReaderLog(EL_ERROR, recogn_log::kHelperNotStarted, why.c_str());
        return nullptr;
    }
    auto helper = std::make_unique<SdkHelper>(std::move(*process));
    recogn_helper::Answer answer;
    if (!helper->Ask(recogn_helper::Call::Init, answer, recogn_log::kHelperInitFault)) return nullptr;
    // A failed Init has written its own line (the SDK file, an entry point,
    // the port), as in this process.
    if (answer.result != 0) return nullptr;
    return helper;
}

SdkHelper::~SdkHelper() = default;

bool SdkHelper::Ask(recogn_helper::Call call, recogn_helper::Answer& answer, const recogn_log::LogText& faultLine) {
    if (!m_process) return false;
    // A request is a few bytes, which the pipe takes at once: the wait is
    // the answer's.
    os::IoResult result = m_process->WriteFrame(recogn_helper::EncodeRequest(call), kAnswerTimeout);
    std::string payload;
    if (result.Ok()) result = m_process->ReadFrame(payload, recogn_helper::kMaxAnswerBytes, kAnswerTimeout);
    if (result.Ok() && recogn_helper::DecodeAnswer(payload, call, answer)) return true;
    Fault(faultLine, Describe(result));
    return false;
}

int SdkHelper::Deinit() {
    recogn_helper::Answer answer;
    if (!Ask(recogn_helper::Call::Deinit, answer, recogn_log::kHelperDeinitFault)) return -1;
    // The helper ends once its input closes; the process's destructor waits
    // for that (kExitGrace at most, then kills it).
    m_process.reset();
    return answer.result;
}

void SdkHelper::Fault(const recogn_log::LogText& faultLine, const std::string& what) {
    if (!m_process) return;
    ReaderLog(EL_ERROR, faultLine, what.c_str());
    m_process->Terminate();
    m_process->Wait(kExitGrace);
    m_process.reset();
}
