// Text getters writing what no caller should have to expect: a full buffer
// without NUL, NULs inside the text, and bytes that are not valid GBK.
#include <map>

#include "fault_fixture.h"

namespace {

// Every text entry point the read uses, each with a letter of its own.
const std::map<std::string, char> kLetters = {
    {"getName", 'a'},   {"getSex", 'b'},     {"getNation", 'c'},       {"getBirthdate", 'd'},   {"getAddress", 'e'},
    {"getIDNum", 'f'},  {"getIssue", 'g'},   {"getEffectedDate", 'h'}, {"getExpiredDate", 'i'}, {"getEnName", 'j'},
    {"getCnName", 'k'}, {"getPassNum", 'l'}, {"GetSAMID", 'm'},
};

std::string Full(const char* entry, std::size_t n = 128) { return std::string(n, kLetters.at(entry)); }

TEST_F(FaultTest, EveryTextFillingItsBufferWithoutNul) {
    for (const auto& [entry, letter] : kLetters) SetText(entry.c_str(), std::string(128, letter));
    // What each index holds: the whole 128 bytes, or the date's slice of them.
    const std::map<int, std::vector<std::string>> expected = {
        {1,
         {Full("getName"), Full("getSex"), Full("getNation"), "1990", "3", "7", Full("getAddress"), Full("getIDNum"),
          Full("getIssue"), Full("getEffectedDate", 4), Full("getEffectedDate", 2), Full("getEffectedDate", 2),
          Full("getExpiredDate", 4), Full("getExpiredDate", 2), Full("getExpiredDate", 2), Full("GetSAMID"), "<-1>",
          "-1"}},
        {2,
         {Full("getName"), Full("getName"), Full("getSex"), Full("getIDNum"), Full("getNation"), Full("getCnName"),
          Full("getEffectedDate", 4), Full("getEffectedDate", 2), Full("getEffectedDate", 2), Full("getExpiredDate", 4),
          Full("getExpiredDate", 2), Full("getExpiredDate", 2), "1990", "3", "7", "Unknow", Full("getIssue"),
          "\xD3\xC0\xBE\xD3\xD6\xA4"}},
        {3,
         {Full("getName"), Full("getSex"), Full("getNation"), "1990", "3", "7", Full("getAddress"), Full("getIDNum"),
          Full("getIssue"), Full("getEffectedDate", 4), Full("getEffectedDate", 2), Full("getEffectedDate", 2),
          Full("getExpiredDate", 4), Full("getExpiredDate", 2), Full("getExpiredDate", 2), Full("GetSAMID"),
          Full("getPassNum"), "-1"}},
    };
    for (const auto& [type, values] : expected) {
        SCOPED_TRACE(type);
        SetResult("getCardType", type);
        SetResult("Authenticate", 1);
        ASSERT_EQ(api->ReadIdCard(), 0);
        for (int index = 1; index <= 18; ++index) {
            EXPECT_EQ(api->Field(index), values[static_cast<std::size_t>(index - 1)]) << "index " << index;
        }
        // The longest value there is: 128 bytes and the NUL.
        EXPECT_EQ(api->GetIdCardData(1, nullptr), 129);
    }
    EXPECT_EQ(log->Matching("ERROR").size(), 0u);
}

TEST_F(FaultTest, TextsEndAtTheirFirstNul) {
    struct Case {
        const char* entry;
        std::string bytes;
        int index;
        std::string value;
    };
    const Case cases[] = {
        {"getName", std::string("AB\0CD", 5), 1, "AB"},
        {"getName", std::string("\0\0\0", 3), 1, "<-1>"},
        {"getName", std::string(127, 'N') + '\0', 1, std::string(127, 'N')},
        {"GetSAMID", std::string("\0SAM", 4), 16, "<-1>"},
        {"getIDNum",
         std::string("1101\0"
                     "05",
                     7),
         8, "1101"},
        // A date cut short by a NUL gives short or empty parts, never -1.
        {"getEffectedDate",
         std::string("2020\0"
                     "0131",
                     9),
         10, "2020"},
        {"getEffectedDate",
         std::string("2020\0"
                     "0131",
                     9),
         11, ""},
        {"getEffectedDate",
         std::string("20\0"
                     "200131",
                     9),
         10, "20"},
        {"getExpiredDate",
         std::string("\0"
                     "20400101",
                     9),
         13, "<-1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " index " + std::to_string(c.index));
        SetResult("Authenticate", 1);
        SetText(c.entry, c.bytes);
        ASSERT_EQ(api->ReadIdCard(), 0);
        EXPECT_EQ(api->Field(c.index), c.value);
        sim->ClearOverride(c.entry);
    }
}

// Bytes that are not GBK: on Windows they go through the thread's code page
// (936 here) and come back as its replacement; elsewhere they are kept as
// they are. Either way the value is one steady text: read again as input,
// it comes back the same, and the size query matches the copy.
TEST_F(FaultTest, InvalidGbkComesBackAsSteadyText) {
    const std::string zhang = "\xD5\xC5";  // a valid GBK character
    struct Case {
        const char* name;
        std::string bytes;
        std::string keptPrefix;  // comes back unchanged on every platform
    };
    const Case cases[] = {
        {"lone_lead_byte_at_the_end", "AB\x81", "AB"},
        {"lead_byte_with_a_bad_trail",
         "A\x81\x20"
         "B",
         "A"},
        {"bytes_ff_fe", "\xFF\xFE", ""},
        {"byte_80", "x\x80y", "x"},
        {"full_buffer_cut_inside_a_character", "A" + std::string(63 * 2, '\0') + "\xD5", "A"},
        {"only_lead_bytes", std::string(128, '\x81'), ""},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.size() == 128 && c.bytes[1] == '\0') {  // fill the middle with valid characters
            for (std::size_t i = 1; i < 127; i += 2) c.bytes.replace(i, 2, zhang);
            c.keptPrefix = c.bytes.substr(0, 127);
        }
        SetResult("Authenticate", 1);
        SetText("getName", c.bytes);
        ASSERT_EQ(api->ReadIdCard(), 0);
        std::string value = api->Field(1);
        if (!support::kWindows) {
            EXPECT_EQ(value, c.bytes);
            continue;
        }
        EXPECT_EQ(value.compare(0, c.keptPrefix.size(), c.keptPrefix), 0) << value;
        EXPECT_LE(value.size(), 2 * c.bytes.size());
        // Steady: the value read back as input is unchanged.
        SetText("getName", value);
        ASSERT_EQ(api->ReadIdCard(), 0);
        EXPECT_EQ(api->Field(1), value);
    }
}

}  // namespace
