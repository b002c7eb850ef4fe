// The set-up every measurement shares: the simulated SDK with the
// benchmark's scenario, recogn initialised on it (both loaded from the
// build's bin folder, the SDK first, so they share one simulator), the
// direct baseline on the same SDK, and el logging to a file.
#ifndef BENCH_BENCH_SESSION_H
#define BENCH_BENCH_SESSION_H

#include <string>

#include "direct_reader.h"
#include "library.h"
#include "recogn/recogn.h"
#include "termb/termb_sim.h"

namespace bench {

// How much work the simulated SDK does per read on top of its bookkeeping.
enum class SdkWork {
    Files,  // a real read's: FP.DAT written, zp.bmp drawn and written
    Lean,   // no files: GetBmpPhotoExt forced to 1, a card without fingerprint
};

class BenchSession {
    // First, so that they are set up before the pointers taken from them.
    std::string m_logPath;  // where EL_LOG points, beside the program
    support::Library m_sdk;
    support::Library m_recogn;

public:
    // Throws std::runtime_error when something cannot be set up, or when
    // recogn's read and the baseline's do not make the same SDK calls.
    BenchSession();
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // The card on the reader for later reads (Authenticate forced to 1, so
    // every read authenticates anew).
    void Use(SdkWork work);

    int LibraryRead() { return ReadIdCard(); }
    int DirectRead() { return m_direct.Read(); }

    const std::string& logPath() const { return m_logPath; }

    // recogn's exports and the simulator's controls used by the measurements.
    PFN_InitIdCard InitIdCard;
    PFN_DeinitIdCard DeinitIdCard;
    PFN_ReadIdCard ReadIdCard;
    PFN_GetIdCardData GetIdCardData;
    PFN_DiscernIdCard DiscernIdCard;
    PFN_StopIdCardDiscern StopIdCardDiscern;

    decltype(&simLoadScenario) SimLoadScenario;
    decltype(&simPlaceCard) SimPlaceCard;
    decltype(&simSetResult) SimSetResult;
    decltype(&simClearOverride) SimClearOverride;
    decltype(&simGetCallLog) SimGetCallLog;
    decltype(&simClearCallLog) SimClearCallLog;

    // The SDK's call log text since the last clear.
    std::string CallLog() const;

private:
    void CheckSameCalls();
    DirectReader m_direct;
};

}  // namespace bench

#endif
