#include "entries.h"

#include <array>

namespace termb {
namespace {

struct EntryInfo {
    std::string_view name;
    bool text;
};

// Same order as enum Entry.
constexpr std::array<EntryInfo, kEntryCount> kEntries{{
    {"InitComm", false},         {"InitCommExt", false},      {"CloseComm", false},
    {"Authenticate", false},     {"Read_Content", false},     {"ReadContent", false},
    {"GetSAMID", true},          {"GetSAMIDEx", true},        {"GetBmpPhoto", false},
    {"GetBmpPhotoExt", false},   {"Reset_SAM", false},        {"GetSAMStatus", false},
    {"GetCardInfo", false},      {"SetTempDir", false},       {"GetTempDir", true},
    {"SetPhotoJPGPathName", false}, {"GetPhotoJPGPathName", false},
    {"getName", true},           {"getSex", true},            {"getSexCode", false},
    {"getNation", true},         {"getNationCode", false},    {"getBirthdate", true},
    {"getBirthYear", false},     {"getBirthMon", false},      {"getBirthDay", false},
    {"getAddress", true},        {"getIDNum", true},          {"getIssue", true},
    {"getEffectedDate", true},   {"getExpiredDate", true},    {"getEnName", true},
    {"getCnName", true},         {"getPassNum", true},        {"getVisaTimes", false},
    {"getBMPPhotoBase64", false}, {"getJPGPhotoBase64", false}, {"getFPDataBase64", false},
    {"DecodeIDBaseMsg", false},  {"DecodeGCBaseMsg", false},  {"getCardType", false},
}};

}  // namespace

std::string_view entryName(Entry e) { return kEntries[index(e)].name; }

std::optional<Entry> findEntry(std::string_view name) {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (kEntries[i].name == name) return static_cast<Entry>(i);
    }
    return std::nullopt;
}

bool servesText(Entry e) { return kEntries[index(e)].text; }

}  // namespace termb
