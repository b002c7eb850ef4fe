// The baseline: what a host does without recogn. It binds the SDK's entry
// points itself and reads a card with the same calls, in the same order and
// with the same 128-byte buffers as recogn's ReadIdCard, straight into a
// record of its own.
#ifndef BENCH_DIRECT_READER_H
#define BENCH_DIRECT_READER_H

#include "library.h"
#include "sdk_entry_points.h"

namespace bench {

struct DirectRecord {
    static constexpr int kText = 128;
    int cardType = -1;
    char samId[kText];
    char name[kText], sex[kText], nation[kText], birthdate[kText], address[kText];
    char idNum[kText], issue[kText], effectedDate[kText], expiredDate[kText];
    int sexCode = -1, nationCode = -1, birthYear = -1, birthMon = -1, birthDay = -1;
};

class DirectReader {
public:
    // Throws std::runtime_error when the SDK lacks an entry point.
    explicit DirectReader(const support::Library& sdk);
    // A type-1 card read; 0 when read, -1 otherwise.
    int Read();
    const DirectRecord& record() const { return m_record; }

private:
    support::SdkEntryPoints m_sdk;
    DirectRecord m_record;
};

}  // namespace bench

#endif
