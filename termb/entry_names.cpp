#include "entry_names.h"

#include <algorithm>
#include <array>

namespace termb {
namespace {

// Same order as enum Entry.
#define TERMB_ENTRY_NAME(name, member, kind) #name,
constexpr std::array<std::string_view, kEntryCount> kNames{{TERMB_ENTRY_POINTS(TERMB_ENTRY_NAME)}};
#undef TERMB_ENTRY_NAME

// The entry points that hand out text (the others take none, or write a
// path or base64 that simSetText does not replace).
constexpr Entry kTextEntries[] = {
    Entry::GetSAMID,        Entry::GetSAMIDEx,     Entry::GetTempDir, Entry::getName,   Entry::getSex,
    Entry::getNation,       Entry::getBirthdate,   Entry::getAddress, Entry::getIDNum,  Entry::getIssue,
    Entry::getEffectedDate, Entry::getExpiredDate, Entry::getEnName,  Entry::getCnName, Entry::getPassNum,
};

}  // namespace

std::string_view EntryName(Entry e) { return kNames[Index(e)]; }

std::optional<Entry> FindEntry(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<Entry>(i);
    }
    return std::nullopt;
}

bool ServesText(Entry e) {
    return std::find(std::begin(kTextEntries), std::end(kTextEntries), e) != std::end(kTextEntries);
}

}  // namespace termb
