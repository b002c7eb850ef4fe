// The reader engine behind the exported functions: binds and drives the
// vendor SDK, keeps the card read last, runs background detection.
#ifndef RECOGN_IDCARDREADER_H
#define RECOGN_IDCARDREADER_H

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "IdCardInfo.h"
#include "os/file_clock.h"
#include "os/library.h"
#include "os/thread.h"
#include "recogn.h"
#include "termb_api.h"

class SdkHelper;

class IdCardReader {
public:
    IdCardReader();
    ~IdCardReader();
    IdCardReader(const IdCardReader&) = delete;
    IdCardReader& operator=(const IdCardReader&) = delete;

    // Lifecycle and binding. Init loads the SDK in this process or starts
    // the SDK helper (SdkProcess.cpp decides); the helper program itself
    // initialises with allowHelper false.
    int Init(bool allowHelper = true);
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
    // The checks of the photo call up to the load: path names the photo
    // file of the card in the record; false (logged) when there is none.
    // Call with m_cs held.
    bool PhotoFileOfCard(char* path);
    // GetFPData as the helper program answers it: the size query (copy
    // false) or the copy into bytes, by the same rules; -1 (logged) also
    // for data over maxBytes.
    int FPDataForHelper(bool copy, std::string& bytes, std::size_t maxBytes);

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
    // Counts the reads that passed the authentication gate (the helper
    // tells the library whether a read did).
    unsigned m_nReadsStarted = 0;

    // Set while the SDK is reached through the helper (m_hDll then empty).
    std::unique_ptr<SdkHelper> m_pHelper;

private:
    static unsigned ThreadFuncIdCard(void* param);
    // Initialised either way.
    bool Inited() const { return m_hDll || m_pHelper; }
    // Whether the setting asks for the helper (SdkProcess.cpp); folder is
    // this library's.
    static bool HelperAsked(const std::string& folder);
    int InitHelper(const std::string& folder);
    // The calls as the helper answers them (SdkProcess.cpp).
    int HelperRead();
    int HelperFPData(void* buf, int* len);
    bool HelperPhotoFile(char* path);
    // The fingerprint file's checks, then its size (copy false) or its
    // copy into buf, or into bytes when that is set; data over maxBytes is
    // refused.
    int FPData(void* buf, int* len, std::string* bytes, bool copy, std::size_t maxBytes);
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
