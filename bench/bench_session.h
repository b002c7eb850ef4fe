// The set-up every measurement shares: the simulated SDK with the
// benchmark's scenario, recogn initialised on it (both loaded from the
// build's bin folder, the SDK first, so they share one simulator), the
// direct baseline on the same SDK, and el logging to a file. Beside them,
// the instant SDK with its own copy of recogn and its own baseline.
//
// recogn can also be switched to its helper program (UseHelper): the
// simulator loaded here is then the peer reader (termb/README.md) that the
// helper's copy forwards to, so the controls and the call log below hold
// for the helper's calls too.
#ifndef BENCH_BENCH_SESSION_H
#define BENCH_BENCH_SESSION_H

#include <string>

#include "direct_reader.h"
#include "library.h"
#include "log_texts.h"
#include "recogn.h"
#include "termb/termb_sim.h"

namespace bench {

// How much work the simulated SDK does per read on top of its bookkeeping.
enum class SdkWork {
    Files,    // a real read's: FP.DAT written, zp.bmp drawn and written
    Lean,     // no files: GetBmpPhotoExt forced to 1, a card without fingerprint
    Instant,  // the instant SDK of bin/instant: getters copy fixed bytes, no more
};

class BenchSession {
public:
    static constexpr int kInfoLevel = 4;  // el's level of a successful read's line

private:
    // First, so that they are set up before the pointers taken from them.
    std::string m_logPath;  // where EL_LOG points, beside the program
    int m_logLevel;         // EL_LOG_LEVEL
    support::Library m_sdk;
    support::Library m_recogn;
    support::Library m_instantSdk;
    support::Library m_instantRecogn;
    support::Library m_el;

public:
    // Throws std::runtime_error when something cannot be set up, or when
    // recogn's read and the baseline's do not make the same SDK calls. el
    // logs at logLevel: at 3 or less it drops the line of a successful read.
    explicit BenchSession(int logLevel = kInfoLevel);
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // The card on the reader for later reads (Authenticate forced to 1, so
    // every read authenticates anew), and the SDK that reads it: LibraryRead
    // and DirectRead read through the instant SDK after Use(Instant), through
    // the simulated one otherwise.
    void Use(SdkWork work);

    // Deinitialises recogn and initialises it again with the SDK in its
    // helper program, or in this process again; then checks the calls of a
    // read as the constructor does. Throws when that fails.
    void UseHelper(bool helper);
    // The helper with a simulator that serves itself, not forwarding to
    // this one: the card of work lying on its reader, its read checked to
    // succeed. The controls and the call log here do not reach it; reads
    // alone are timed so, without the simulator's own round trips.
    void UseSelfServedHelper(SdkWork work);
    bool InHelper() const { return m_inHelper; }
    // The id of recogn's helper process; 0 when there is none.
    unsigned long HelperProcessId() const;

    int LibraryRead() { return m_libraryRead(); }
    int DirectRead() { return m_directRead->Read(); }
    // The log line of a successful read, written through el on its own, as
    // recogn writes it.
    int SuccessLine() {
        const recogn_log::LogText& line = recogn_log::kReadOk;
        return m_elWriteInfo(kInfoLevel, recogn_log::kFormat, recogn_log::kClass, line.method, "", line.text, "");
    }

    const std::string& logPath() const { return m_logPath; }
    // Asks el for its log's path, at which el writes out the count of the
    // repeated line it holds.
    void TellFoldedRepeats() { m_elGetLogPath(nullptr, 0); }
    // False when el drops the line of a successful read.
    bool LogsSuccess() const { return m_logLevel >= kInfoLevel; }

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
    using ElWriteInfoFn = int (*)(int level, const char* format, ...);
    using ElGetLogPathFn = int (*)(char* path, int size);

    void CheckSameCalls();
    void CheckInstantRead();
    PFN_InitIdCard m_instantInit;
    PFN_DeinitIdCard m_instantDeinit;
    PFN_ReadIdCard m_instantRead;
    PFN_GetIdCardData m_instantGetData;
    ElWriteInfoFn m_elWriteInfo;
    ElGetLogPathFn m_elGetLogPath;
    DirectReader m_direct;
    DirectReader m_instantDirect;
    PFN_ReadIdCard m_libraryRead;
    DirectReader* m_directRead;
    bool m_inHelper = false;
};

}  // namespace bench

#endif
