// The tight-loop cases both front ends time: a card read through recogn and
// through the direct baseline, and field queries of the card read last.
#ifndef BENCH_CASES_H
#define BENCH_CASES_H

#include "bench_session.h"

namespace bench {

struct ReadCase {
    const char* key;
    const char* what;
    SdkWork work;
    // el's line of a successful read timed on its own too, and recogn's
    // read less that line held to the tighter budget.
    bool lineApart;
};
inline constexpr ReadCase kReadCases[] = {
    {"files", "SDK writing its files", SdkWork::Files, false},
    {"lean", "lean SDK (no files)", SdkWork::Lean, false},
    {"instant", "instant SDK", SdkWork::Instant, true},
};

struct FieldCase {
    const char* key;
    const char* what;
    int index;
    bool withBuffer;
};
inline constexpr FieldCase kFieldCases[] = {
    {"text_null", "text (name), null buffer", RECOGN_A_NAME, false},
    {"text_buffer", "text (name), buffer", RECOGN_A_NAME, true},
    {"long_text_buffer", "long text (address), buffer", RECOGN_A_ADDRESS, true},
    {"number_null", "number (birth year), null buffer", RECOGN_A_BIRTH_YEAR, false},
    {"number_buffer", "number (birth year), buffer", RECOGN_A_BIRTH_YEAR, true},
    {"date_null", "date part (effective year), null buffer", RECOGN_A_EFFECTIVE_YEAR, false},
    {"date_buffer", "date part (effective year), buffer", RECOGN_A_EFFECTIVE_YEAR, true},
};

// A card read, so that the field queries have a record to answer from.
inline void PrepareFieldQueries(BenchSession& s) {
    s.Use(SdkWork::Files);
    s.LibraryRead();
}

inline int QueryField(BenchSession& s, const FieldCase& c, char* buffer) {
    return s.GetIdCardData(c.index, c.withBuffer ? buffer : nullptr);
}

}  // namespace bench

#endif
