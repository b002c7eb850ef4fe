#include "checked_calls.h"

#include <algorithm>
#include <cstring>

namespace stress {

namespace {

// Larger than any value (128 bytes of text and its NUL) with room to spare,
// so that a size query and a copy may disagree safely.
constexpr std::size_t kBufferSize = 512;
constexpr char kUntouched = '\x7F';

std::string Shown(const std::vector<char>& buf, int result) {
    if (result <= 0) return "-";
    return std::string(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(result), 64));
}

}  // namespace

Checker::Checker(const support::RecognApi& api, const BitmapAccess& bitmaps, const CardFacts& a, const CardFacts& b)
    : m_api(api), m_bitmaps(bitmaps), m_cards{&a, &b} {}

void Checker::Fail(const std::string& what) {
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_failureCount;
    if (m_first.size() < 20) m_first.push_back(what);
}

std::size_t Checker::failures() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_failureCount;
}

std::vector<std::string> Checker::firstFailures() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_first;
}

int Checker::CardOfText(int index, int result, const std::vector<char>& buf) {
    const std::size_t i = static_cast<std::size_t>(index - 1);
    if (result == -1) {
        for (int c = 0; c < 2; ++c) {
            if (!m_cards[c]->fields[i]) return c;
        }
        return -2;
    }
    if (result <= 0 || static_cast<std::size_t>(result) >= kBufferSize) return -2;
    const std::size_t n = static_cast<std::size_t>(result) - 1;
    if (buf[n] != '\0' || buf[n + 1] != kUntouched || std::memchr(buf.data(), '\0', n)) return -2;
    const std::string text(buf.data(), n);
    for (int c = 0; c < 2; ++c) {
        if (m_cards[c]->fields[i] && *m_cards[c]->fields[i] == text) return c;
    }
    return -2;
}

void Checker::CheckCopy(int index, int result, const std::vector<char>& buf) {
    ++m_checks;
    if (CardOfText(index, result, buf) == -2) {
        Fail("index " + std::to_string(index) + ": result " + std::to_string(result) + ", text '" + Shown(buf, result) +
             "' is no card's value");
    }
}

void Checker::AllFields() {
    std::vector<char> buf(kBufferSize);
    for (int index = 1; index <= kFieldCount; ++index) {
        const std::size_t i = static_cast<std::size_t>(index - 1);
        std::fill(buf.begin(), buf.end(), kUntouched);
        CheckCopy(index, m_api.GetIdCardData(index, buf.data()), buf);

        const int size = m_api.GetIdCardData(index, nullptr);
        ++m_checks;
        bool known = false;
        for (const CardFacts* card : m_cards) {
            const int expected = card->fields[i] ? static_cast<int>(card->fields[i]->size()) + 1 : -1;
            known = known || size == expected;
        }
        if (!known) Fail("index " + std::to_string(index) + ": size query " + std::to_string(size) + " fits no card");
        std::fill(buf.begin(), buf.end(), kUntouched);
        const int copied = m_api.GetIdCardData(index, buf.data());
        CheckCopy(index, copied, buf);
        if (copied != size) ++m_sizeChanges;
    }
}

void Checker::Photo() {
    ++m_checks;
    const int bitmap = m_api.GetIdCardPhoto();
    if (bitmap == 0) {
        Fail("GetIdCardPhoto returned 0");
        return;
    }
    const BitmapFacts facts = m_bitmaps.Inspect(bitmap);
    if (!facts.valid || facts.width != 102 || facts.height != 126 ||
        (facts.topLeft != m_cards[0]->background && facts.topLeft != m_cards[1]->background)) {
        Fail("photo " + std::to_string(facts.width) + "x" + std::to_string(facts.height) + " of colour " +
             std::to_string(facts.topLeft) + " is no card's");
    }
    if (!m_bitmaps.Free(bitmap)) Fail("the photo bitmap could not be freed");
}

void Checker::Fingerprint() {
    ++m_checks;
    int len = 0;
    const int size = m_api.GetIdcardFPData(nullptr, &len);
    const std::size_t a = m_cards[0]->fingerprint.size(), b = m_cards[1]->fingerprint.size();
    if (size != len || (static_cast<std::size_t>(size) != a && static_cast<std::size_t>(size) != b)) {
        Fail("fingerprint size " + std::to_string(size) + " / " + std::to_string(len) + " fits no card");
    }
    std::vector<char> buf(std::max(a, b) + 16, kUntouched);
    len = 0;
    const int copied = m_api.GetIdcardFPData(buf.data(), &len);
    bool ok = copied == len && copied > 0 && buf[static_cast<std::size_t>(copied)] == kUntouched;
    if (ok) {
        const std::string bytes(buf.data(), static_cast<std::size_t>(copied));
        ok = bytes == m_cards[0]->fingerprint || bytes == m_cards[1]->fingerprint;
    }
    if (!ok) Fail("fingerprint copy of " + std::to_string(copied) + " bytes is no card's");
}

void Checker::Read() {
    ++m_checks;
    const int result = m_api.ReadIdCard();
    if (result == 0) ++m_cardsRead;
    if (result != 0 && result != -1) Fail("ReadIdCard returned " + std::to_string(result));
}

void Checker::WholeRecord() {
    ++m_checks;
    Fields fields;
    for (int index = 1; index <= kFieldCount; ++index) {
        const int size = m_api.GetIdCardData(index, nullptr);
        if (size == -1) continue;
        std::vector<char> buf(static_cast<std::size_t>(size > 0 ? size : 0) + 1, kUntouched);
        const int copied = m_api.GetIdCardData(index, buf.data());
        if (copied != size || size <= 0 || buf[static_cast<std::size_t>(size) - 1] != '\0' ||
            buf[static_cast<std::size_t>(size)] != kUntouched) {
            Fail("in the callback, index " + std::to_string(index) + ": size " + std::to_string(size) + " but copy " +
                 std::to_string(copied));
            return;
        }
        fields[static_cast<std::size_t>(index - 1)] = std::string(buf.data(), static_cast<std::size_t>(size) - 1);
    }
    int card = fields == m_cards[0]->fields ? 0 : fields == m_cards[1]->fields ? 1 : -1;
    if (card < 0) {
        Fail("in the callback the record is no card's: index 1 '" + fields[0].value_or("-") + "', index 8 '" +
             fields[7].value_or("-") + "'");
        return;
    }
    int len = 0;
    if (m_api.GetIdcardFPData(nullptr, &len) != static_cast<int>(m_cards[card]->fingerprint.size())) {
        Fail("in the callback the fingerprint is not the record's card's");
    }
    const int bitmap = m_api.GetIdCardPhoto();
    const BitmapFacts facts = m_bitmaps.Inspect(bitmap);
    if (!facts.valid || facts.topLeft != m_cards[card]->background) {
        Fail("in the callback the photo is not the record's card's");
    }
    if (bitmap) m_bitmaps.Free(bitmap);
}

}  // namespace stress
