// The library's lifecycle as scoped objects: initialised while a
// ReaderSession lives, detecting while a Detection lives.
#ifndef IDCARD_SESSION_H
#define IDCARD_SESSION_H

#include "recogn.h"

namespace idcard {

class ReaderSession {
public:
    ReaderSession() : m_ok(InitIdCard() == 0) {}
    ~ReaderSession() {
        if (m_ok) DeinitIdCard();
    }
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

// Never destroyed inside the callback: StopIdCardDiscern returns -1 there.
class Detection {
public:
    Detection(IdCardDetectCallback callback, int userData) : m_ok(DiscernIdCard(callback, userData) == 0) {}
    ~Detection() {
        if (m_ok) StopIdCardDiscern();
    }
    Detection(const Detection&) = delete;
    Detection& operator=(const Detection&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

}  // namespace idcard

#endif
