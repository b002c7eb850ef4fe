// The query exports called as a host calls them, each result checked
// against the two cards: a text is exactly one card's value for its index
// (never a mix, never garbage), ends with its NUL where the call said and
// nothing is written past it; a photo or fingerprint is one card's. From
// inside the callback the whole record must be one card's.
#ifndef STRESS_CHECKED_CALLS_H
#define STRESS_CHECKED_CALLS_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "bitmap_access.h"
#include "host_lib.h"
#include "two_cards.h"

namespace stress {

class Checker {
public:
    Checker(const support::RecognApi& api, const BitmapAccess& bitmaps, const CardFacts& a, const CardFacts& b);

    // Every index twice: copied straight into a buffer big enough for any
    // value, and as a size query followed by a copy (which a read between
    // the two may change: only each result is checked on its own).
    void AllFields();
    void Photo();
    void Fingerprint();
    void Read();
    // Inside the callback, where the record cannot change: every size query
    // matches its copy and all fields, the photo and the fingerprint come
    // from the same card.
    void WholeRecord();

    void Fail(const std::string& what);
    long long checks() const { return m_checks; }
    long long sizeChanges() const { return m_sizeChanges; }
    long long cardsRead() const { return m_cardsRead; }
    std::size_t failures() const;
    std::vector<std::string> firstFailures() const;

private:
    // -1 or the index of the card whose value `text` is; -2 for neither.
    int CardOfText(int index, int result, const std::vector<char>& buf);
    void CheckCopy(int index, int result, const std::vector<char>& buf);

    const support::RecognApi& m_api;
    const BitmapAccess& m_bitmaps;
    const CardFacts* m_cards[2];
    std::atomic<long long> m_checks{0};
    std::atomic<long long> m_sizeChanges{0};
    std::atomic<long long> m_cardsRead{0};
    mutable std::mutex m_mutex;
    std::size_t m_failureCount = 0;
    std::vector<std::string> m_first;
};

}  // namespace stress

#endif
