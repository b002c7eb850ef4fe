// Background detection: one thread that reads the card every 500 ms under
// the reader lock and calls the host back after each card read; its start,
// its body and its stop.
#include <mutex>

#include "IdCardReader.h"
#include "el/el_api.h"
#include "reader_log.h"

namespace {
constexpr unsigned kPollPauseMs = 500;

// The detection thread marks itself here before its first step, so a call
// from inside the callback is recognised even before the thread's creator
// has learnt its handle.
thread_local const IdCardReader* t_detectionReader = nullptr;
}  // namespace

void IdCardReader::MarkDetectionThread() const { t_detectionReader = this; }

bool IdCardReader::OnDetectionThread() const { return t_detectionReader == this; }

int IdCardReader::StartIdCard(IdCardDetectCallback callback, int userData) {
    if (!Inited()) {
        ReaderLog(EL_ERROR, recogn_log::kStartNotInited);
        return -1;
    }
    // From inside the callback detection is running by definition; the
    // thread lock is not taken there (a stop may be waiting for this thread).
    if (OnDetectionThread()) {
        ReaderLog(EL_ERROR, recogn_log::kAlreadyStarted);
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_hThread) {
        ReaderLog(EL_ERROR, recogn_log::kAlreadyStarted);
        return -1;
    }
    m_bStop = false;
    m_stopSignal.Clear();
    m_pfnCallback = callback;
    m_nUserData = userData;
    if (!m_hThread.Start(&IdCardReader::ThreadFuncIdCard, this)) {
        ReaderLog(EL_ERROR, recogn_log::kThreadFailed);
        return -1;
    }
    return 0;
}

unsigned IdCardReader::ThreadFuncIdCard(void* param) {
    IdCardReader* reader = static_cast<IdCardReader*>(param);
    reader->MarkDetectionThread();
    ReaderLog(EL_INFO, recogn_log::kThreadBegin);
    while (!reader->m_bStop) {
        {
            std::lock_guard<os::RecursiveLock> guard(reader->m_cs);
            if (reader->IdCardRead() == 0 && reader->m_pfnCallback) {
                reader->m_pfnCallback(1, reader->m_nUserData);
                ReaderLog(EL_INFO, recogn_log::kDetected);
            }
        }
        // The pause ends early when a stop is asked for; the flag decides.
        reader->m_stopSignal.WaitFor(kPollPauseMs);
    }
    ReaderLog(EL_INFO, recogn_log::kThreadEnd);
    return 0;
}

int IdCardReader::StopIdCard() {
    if (!Inited()) return -1;
    if (OnDetectionThread()) {
        // Waiting here would wait for this very thread.
        ReaderLog(EL_ERROR, recogn_log::kStopInCallback);
        return -1;
    }
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (!m_hThread) return -1;
    m_bStop = true;
    m_stopSignal.Set();
    m_hThread.Join();
    ReaderLog(EL_INFO, recogn_log::kStopped);
    return 0;
}
