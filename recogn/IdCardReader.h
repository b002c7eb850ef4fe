// The reader engine behind the exported functions: binds and drives the
// vendor SDK, keeps the card read last, runs background detection.
#ifndef RECOGN_IDCARDREADER_H
#define RECOGN_IDCARDREADER_H

#include <atomic>
#include <mutex>
#include <optional>

#include "IdCardInfo.h"
#include "os/file_clock.h"
#include "os/library.h"
#include "os/thread.h"
#include "recogn.h"
#include "termb_api.h"

class IdCardReader {
public:
    IdCardReader();
    ~IdCardReader();
    IdCardReader(const IdCardReader&) = delete;
    IdCardReader& operator=(const IdCardReader&) = delete;

    // Lifecycle and binding.
    int Init();
    int Deinit();

    // Card read and field query.
    int IdCardRead();
    int ReadCardLocked();  // IdCardRead under m_cs, for host threads
    int IdCardGetData(char* out, int index);

    // Background detection (Detection.cpp).
    int StartIdCard(IdCardDetectCallback callback, int userData);
    int StopIdCard();

    // Photo and fingerprint files.
    int IdCardGetPhoto();
    int GetFPData(void* buf, int* len);

    os::Library m_hDll;
    os::RecursiveLock m_cs;
    os::Thread m_hThread;
    std::atomic<bool> m_bStop;
    IdCardDetectCallback m_pfnCallback;
    int m_nUserData;

    // The SDK's entry points, one member each (m_pFunInitComm ...).
#define RECOGN_SDK_MEMBER(name, member, kind) TERMB_FN(kind) member = nullptr;
    TERMB_ENTRY_POINTS(RECOGN_SDK_MEMBER)
#undef RECOGN_SDK_MEMBER

    IdCardInfo m_idCard;

    // What the photo and fingerprint calls know of the read of the card in
    // the record, all set anew when a read passes the authentication gate:
    // when it began (on the file system's clock; none before the first read
    // since Init), whether its photo step failed, and the fingerprint size
    // last reported to a size query since then.
    std::optional<os::FileTime> m_readStart;
    bool m_bPhotoFailed = false;
    std::optional<int> m_nFPSizeReported;

private:
    static unsigned ThreadFuncIdCard(void* param);
    // Called first thing on the detection thread; from then on
    // OnDetectionThread is true there, even before Start has returned.
    void MarkDetectionThread() const;
    bool OnDetectionThread() const;
    // Looks up every entry point in order; -1 at the first missing one.
    int BindSdk();
    // Unloads the SDK and forgets every bound entry point.
    void UnloadSdk();
    // Builds "<temp dir><name>" into path (kMaxPath bytes); false when the
    // result would not fit. Call with m_cs held.
    bool SdkFilePath(const char* name, char* path);
    // False for a file last written before the read of the card in the
    // record began; true when there is no read to compare with.
    bool WrittenByThisRead(os::FileTime lastWrite) const;

    os::StopSignal m_stopSignal;
    // Held by StartIdCard and StopIdCard (so also Deinit) from their check
    // of m_hThread to its end: host threads may start and stop detection at
    // the same time, and a thread must be started once and joined once.
    // Never taken on the detection thread, which Stop may be waiting for.
    std::mutex m_threadLock;
};

#endif
