// The SDK reached through the helper program (recogn_helper) beside this
// library, for an SDK this process cannot load (another bitness) or should
// not (a crash of the SDK then ends the helper, not the host). Each call is
// one request and its answer, with a deadline; on any fault (no answer in
// time, the helper gone, an answer that is malformed) the helper is killed
// and reaped, one line is logged, and every later call fails until the
// reader is torn down.
#ifndef RECOGN_PLATFORM_SDK_HELPER_H
#define RECOGN_PLATFORM_SDK_HELPER_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "helper_protocol.h"
#include "log_texts.h"
#include "os/process.h"

class SdkHelper {
public:
    // Well above a real read (some 200 ms) and a slow port's opening.
    static constexpr std::chrono::milliseconds kAnswerTimeout{10000};

    // Starts the helper for an SDK of sdkBits where recogn_setting::
    // HelperPath finds it for folder (this library's own, with its
    // trailing separator, in the ANSI code page), and has it initialise the
    // reader with the SDK of folder.
    // Null, with one log line saying which, when the helper is missing,
    // does not start or fails; a helper whose Init fails has written the
    // engine's own line of why.
    static std::unique_ptr<SdkHelper> Start(const std::string& folder, int sdkBits);

    // Ends the helper (its input closed), waiting a bounded time and
    // killing it after that.
    ~SdkHelper();
    SdkHelper(const SdkHelper&) = delete;
    SdkHelper& operator=(const SdkHelper&) = delete;

    // One round trip; false on a fault (logged as faultLine and what went
    // wrong), and from then on false at once.
    bool Ask(recogn_helper::Call call, recogn_helper::Answer& answer, const recogn_log::LogText& faultLine);

    // Deinit's round trip: the helper closes the port and unloads the SDK,
    // and ends. The result of its Deinit (-1 after a fault).
    int Deinit();

    // A started helper, not yet asked anything (Start's).
    explicit SdkHelper(os::Process process) : m_process(std::move(process)) {}

    // A fault: logs faultLine with what went wrong, kills and reaps the
    // helper. Also for an answer that is well-formed but wrong for this
    // process (a path too long for it, more bytes than it was told).
    void Fault(const recogn_log::LogText& faultLine, const std::string& what);

private:
    std::optional<os::Process> m_process;
};

#endif
