// The SDK entry points by number, in the order hosts bind them, with the
// names the call log, overrides and delays use.
#ifndef TERMB_ENTRY_NAMES_H
#define TERMB_ENTRY_NAMES_H

#include <cstddef>
#include <optional>
#include <string_view>

#include "termb_api.h"

namespace termb {

#define TERMB_ENUM_ENTRY(name, member, kind) name,
enum class Entry : int { TERMB_ENTRY_POINTS(TERMB_ENUM_ENTRY) };
#undef TERMB_ENUM_ENTRY

#define TERMB_COUNT_ENTRY(name, member, kind) +1
inline constexpr std::size_t kEntryCount = 0 TERMB_ENTRY_POINTS(TERMB_COUNT_ENTRY);
#undef TERMB_COUNT_ENTRY

std::string_view EntryName(Entry e);
std::optional<Entry> FindEntry(std::string_view name);
// Entry points that hand out text, which simSetText can replace.
bool ServesText(Entry e);

inline std::size_t Index(Entry e) { return static_cast<std::size_t>(e); }

}  // namespace termb

#endif
