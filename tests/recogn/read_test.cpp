// Card read and field query through the exports, with every getter of the
// simulated SDK set by the test.
#include <climits>
#include <cstring>
#include <map>

#include "host_fixture.h"

namespace {

// The calls that open a read whatever the card type. The type is asked for fourth, after the
// photo, so the differences between types can only come later in the sequence. The number in
// brackets is the argument the call was made with.
const Lines kCommonCalls = {
    "Authenticate", "Read_Content(2)", "GetBmpPhotoExt", "getCardType",    "GetSAMID",
    "getName(128)", "getSex(128)",     "getSexCode",     "getNation(128)",
};
// The birth date is asked for both as text and as three numbers. The fields come from the numbers,
// which is why June reads back as "6" and not "06".
const Lines kBirthCalls = {"getBirthdate(128)", "getBirthYear", "getBirthMon", "getBirthDay"};
// Follows the birth calls directly, or after getAddress for types 1 and 3. The last two return
// whole date texts, which the library cuts into year, month and day when a field is queried.
const Lines kIdCalls = {"getIDNum(128)", "getIssue(128)", "getEffectedDate(128)", "getExpiredDate(128)"};

// Joins the lists in the order given. Order matters because the result is compared with the call
// log element by element.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class ReadTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // InitQuietly would go on to call through an api that may not have been created.
        if (HasFatalFailure()) return;
        InitQuietly();
    }

    // A card of the given type whose every getter answers something distinct.
    void SetCard(int type) {
        // 1 is the only result that passes authentication. Setting it here lets a test read card
        // after card, since a failing result would stop the read once the record holds a card.
        SetResult("Authenticate", 1);
        // Overrides last until replaced. Calling SetCard again restores the values listed here,
        // but not Read_Content or GetBmpPhotoExt, which a test that changes them must set back
        // itself.
        SetResult("getCardType", type);
        SetText("GetSAMID", "05.01-20261223-0000001-1234567890");
        SetText("getName", "NAME");
        SetText("getSex", "SEX");
        SetResult("getSexCode", 1);
        SetText("getNation", "NATION");
        SetResult("getNationCode", 1);
        SetText("getBirthdate", "19870605");
        SetResult("getBirthYear", 1987);
        SetResult("getBirthMon", 6);
        SetResult("getBirthDay", 5);
        SetText("getAddress", "ADDRESS");
        SetText("getIDNum", "11010519870605123X");
        SetText("getIssue", "ISSUE");
        SetText("getEffectedDate", "20200131");
        SetText("getExpiredDate", "20401231");
        SetText("getEnName", "ENNAME");
        SetText("getCnName", "CNNAME");
        SetText("getPassNum", "PASS01");
        SetResult("getVisaTimes", 7);
    }

    // Fields count from 1, so field i ends up at values[i - 1]. 18 is the last index of both
    // tables.
    std::vector<std::string> AllFields() {
        std::vector<std::string> values;
        for (int i = 1; i <= 18; ++i) values.push_back(api->Field(i));
        return values;
    }
};

TEST_F(ReadTest, CallOrderFollowsTheCardType) {
    // Types 4 and -1 stand for types without a branch of their own: the read still succeeds, with
    // just the calls common to the other types.
    const std::map<int, Lines> expected = {
        {1, Concat({kCommonCalls, {"getNationCode"}, kBirthCalls, {"getAddress(128)"}, kIdCalls})},
        {2, Concat({kCommonCalls, kBirthCalls, kIdCalls, {"getEnName(128)", "getCnName(128)"}})},
        {3, Concat({kCommonCalls, kBirthCalls, {"getAddress(128)"}, kIdCalls, {"getPassNum(128)", "getVisaTimes"}})},
        {4, Concat({kCommonCalls, kBirthCalls, kIdCalls})},
        {-1, Concat({kCommonCalls, kBirthCalls, kIdCalls})},
    };
    for (const auto& [type, calls] : expected) {
        SCOPED_TRACE(type);
        SetCard(type);
        sim->ClearCallLog();
        log->Clear();
        EXPECT_EQ(api->ReadIdCard(), 0);
        EXPECT_EQ(sim->CallLog(), calls);
        EXPECT_EQ(log->Entries(), Lines{kReadOk});
    }
}

TEST_F(ReadTest, EveryIndexOfBothTables) {
    const std::string kSam = "05.01-20261223-0000001-1234567890";
    // Types 1 and 3 share one layout, type 2 has another, and types 4 and 0 answer no index even
    // after a successful read. For type 1, index 17 is "<-1>", Field's mark for no data, while
    // index 18 is "-1", a real two-character text: getVisaTimes is not called for that type, so
    // the 7 set by SetCard does not appear. The map runs in key order, so type 4 also shows that
    // nothing of type 3 is left behind.
    const std::map<int, std::vector<std::string>> expected = {
        {1,
         {"NAME", "SEX", "NATION", "1987", "6", "5", "ADDRESS", "11010519870605123X", "ISSUE", "2020", "01", "31",
          "2040", "12", "31", kSam, "<-1>", "-1"}},
        {2,
         {"NAME", "NAME", "SEX", "11010519870605123X", "NATION", "CNNAME", "2020", "01", "31", "2040", "12", "31",
          "1987", "6", "5", "Unknow", "ISSUE", "\xD3\xC0\xBE\xD3\xD6\xA4"}},
        {3,
         {"NAME", "SEX", "NATION", "1987", "6", "5", "ADDRESS", "11010519870605123X", "ISSUE", "2020", "01", "31",
          "2040", "12", "31", kSam, "PASS01", "7"}},
        {4, std::vector<std::string>(18, "<-1>")},
        {0, std::vector<std::string>(18, "<-1>")},
    };
    for (const auto& [type, values] : expected) {
        SCOPED_TRACE(type);
        SetCard(type);
        ASSERT_EQ(api->ReadIdCard(), 0);
        log->Clear();
        EXPECT_EQ(AllFields(), values);
        EXPECT_EQ(log->Entries(), Lines{}) << "queries log nothing";
    }
}

TEST_F(ReadTest, ConstantsOfTableB) {
    SetCard(2);
    ASSERT_EQ(api->ReadIdCard(), 0);
    char buf[16];
    // The filler makes untouched bytes visible: after the call at index 18, the eighth byte must
    // still be 0x7F.
    std::memset(buf, 0x7F, sizeof buf);
    // A null buffer asks for the size, which counts the terminator: six characters of "Unknow" and
    // a NUL make 7. The call with a buffer returns the same number.
    EXPECT_EQ(api->GetIdCardData(16, nullptr), 7);
    EXPECT_EQ(api->GetIdCardData(16, buf), 7);
    EXPECT_EQ(std::string(buf, 7), std::string("Unknow\0", 7));
    std::memset(buf, 0x7F, sizeof buf);
    EXPECT_EQ(api->GetIdCardData(18, buf), 7);
    EXPECT_EQ(std::string(buf, 8), std::string("\xD3\xC0\xBE\xD3\xD6\xA4\0\x7F", 8));
}

TEST_F(ReadTest, NumbersAreDecimalWithSign) {
    // -1 is an ordinary value here and comes back as text; only a returned size of -1 means no
    // data. INT_MIN gives the longest text, 11 characters, so its size is 12.
    for (int n : {0, -1, 2024, INT_MIN, INT_MAX}) {
        SetCard(1);
        SetResult("getBirthYear", n);
        ASSERT_EQ(api->ReadIdCard(), 0);
        EXPECT_EQ(api->Field(4), std::to_string(n));
        EXPECT_EQ(api->GetIdCardData(4, nullptr), static_cast<int>(std::to_string(n).size()) + 1);
    }
}

TEST_F(ReadTest, DatePartsAreClippedToTheField) {
    struct Case {
        std::string date;
        Lines parts;  // year, month, day
    };
    // Year, month and day are characters 0-3, 4-5 and 6-7, whatever they contain, so "2020.01.31"
    // gives ".0" and "1.". A date that ends early gives shorter or empty parts, as "20201" gives
    // month "1" and day "". Only a wholly empty date makes the three parts count as no data.
    const Case cases[] = {
        {"20200131", {"2020", "01", "31"}},
        {"2020013", {"2020", "01", "3"}},
        {"20201", {"2020", "1", ""}},
        {"202", {"202", "", ""}},
        {"2", {"2", "", ""}},
        {"", {"<-1>", "<-1>", "<-1>"}},
        {"2020.01.31", {"2020", ".0", "1."}},
        // Not plain ASCII (a long-term card's "长期", 4 bytes in GBK, 6 in
        // UTF-8): whole at the year, never cut inside a character.
        {support::ToAnsi("长期"), {support::ToAnsi("长期"), "", ""}},
        {support::ToAnsi("2035年7月"), {support::ToAnsi("2035年7月"), "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // The two layouts keep the dates at different indexes: type 1 has them from 10 and 13,
        // type 2 from 7 and 10. Both dates get the same text, so one set of parts serves for both.
        for (int type : {1, 2}) {
            SetCard(type);
            SetText("getEffectedDate", c.date);
            SetText("getExpiredDate", c.date);
            ASSERT_EQ(api->ReadIdCard(), 0);
            int effective = type == 1 ? 10 : 7;
            int expiry = type == 1 ? 13 : 10;
            EXPECT_EQ((Lines{api->Field(effective), api->Field(effective + 1), api->Field(effective + 2)}), c.parts);
            EXPECT_EQ((Lines{api->Field(expiry), api->Field(expiry + 1), api->Field(expiry + 2)}), c.parts);
        }
    }
    // An empty slice still counts its NUL.
    SetCard(1);
    SetText("getEffectedDate", "20201");
    ASSERT_EQ(api->ReadIdCard(), 0);
    // Index 12 is the day of the first date (10 + 2), and "20201" has no characters left for it.
    // The size is 1 and not -1, because the date itself is present.
    EXPECT_EQ(api->GetIdCardData(12, nullptr), 1);
    char buf[4] = "xyz";
    EXPECT_EQ(api->GetIdCardData(12, buf), 1);
    EXPECT_EQ(buf[0], '\0');
}

TEST_F(ReadTest, IndexesOutOfRange) {
    for (int type : {1, 2, 3}) {
        SetCard(type);
        ASSERT_EQ(api->ReadIdCard(), 0);
        log->Clear();
        // 0 and 19 are the nearest neighbours of the valid range 1 to 18; the extremes would
        // expose an index calculation that overflows.
        for (int index : {0, 19, -1, 100, INT_MIN, INT_MAX}) {
            // A refused query must leave the caller's buffer as it was, so the text has to
            // survive.
            char buf[8] = "keep";
            EXPECT_EQ(api->GetIdCardData(index, nullptr), -1) << type << " " << index;
            EXPECT_EQ(api->GetIdCardData(index, buf), -1) << type << " " << index;
            EXPECT_STREQ(buf, "keep");
        }
        EXPECT_EQ(log->Entries(), Lines{});
    }
}

// Initialising alone leaves the record empty, which hosts see as no data at each index.
TEST_F(ReadTest, NothingBeforeTheFirstRead) { EXPECT_EQ(AllFields(), std::vector<std::string>(18, "<-1>")); }

TEST_F(ReadTest, EmptyTextsAreMinusOne) {
    SetCard(1);
    SetText("getAddress", "");
    // The explicit length of 5 carries the leading NUL into the string; built from the literal
    // alone, it would already be empty and test nothing new.
    SetText("getName", std::string("\0NAME", 5));  // ends at the first NUL
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->Field(7), "<-1>");
    EXPECT_EQ(api->Field(1), "<-1>");
    EXPECT_EQ(api->Field(2), "SEX");
}

TEST_F(ReadTest, TextFillingTheWholeBuffer) {
    SetCard(3);
    // 128 characters fill the 128 bytes offered to the SDK and leave no room for a terminator, so
    // the library must bound the text itself. The host still gets all of it plus a NUL, hence 129.
    // The 127 below is the longest text that fits with its terminator.
    SetText("getAddress", std::string(128, 'A'));
    SetText("getPassNum", std::string(127, 'P'));
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->GetIdCardData(7, nullptr), 129);
    EXPECT_EQ(api->Field(7), std::string(128, 'A'));
    EXPECT_EQ(api->Field(17), std::string(127, 'P'));
}

TEST_F(ReadTest, GbkTextsComeBackByteExact) {
    // On the hosts' machines the SDK speaks GBK; the code page is 936 here.
    const std::string zhangSan = support::kWindows ? "\xD5\xC5\xC8\xFD" : "\xE5\xBC\xA0\xE4\xB8\x89";
    // Escapes keep the bytes independent of the encoding the source is compiled in. The space
    // after \xD0 also ends that escape, which would otherwise take in the 1 as another hex digit.
    const std::string address = support::kWindows ? "\xB1\xB1\xBE\xA9\xCA\xD0 1 \xBA\xC5" : "\xE5\x8C\x97\xE4\xBA\xAC";
    SetCard(1);
    SetText("getName", zhangSan);
    SetText("getAddress", address);
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->Field(1), zhangSan);
    EXPECT_EQ(api->Field(7), address);
}

// Whether a failing Authenticate stops the read depends on the record: it counts as holding a card
// when its ID number is not empty. The steps build on each other, so their order matters.
TEST_F(ReadTest, AuthenticationGate) {
    // Nothing read yet: a failing Authenticate does not stop the read.
    SetCard(1);
    SetResult("Authenticate", 0);
    EXPECT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(sim->CallLog().at(1), "Read_Content(2)");
    EXPECT_EQ(api->Field(8), "11010519870605123X");

    // A card in the record: the gate holds and the record stays.
    SetText("getIDNum", "110105198706051231");
    // The new number tells the two reads apart: as long as field 8 shows the old one, the record
    // was not touched.
    sim->ClearCallLog();
    log->Clear();
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_EQ(sim->CallLog(), Lines{"Authenticate"});
    EXPECT_EQ(log->Entries(), Lines{kAuthFailed});
    EXPECT_EQ(api->Field(8), "11010519870605123X");

    // Any result but 1 is a failure.
    for (int result : {2, -1, INT_MIN}) {
        SetResult("Authenticate", result);
        EXPECT_EQ(api->ReadIdCard(), -1) << result;
    }
    SetResult("Authenticate", 1);
    EXPECT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->Field(8), "110105198706051231");
}

TEST_F(ReadTest, FailedContentReadLeavesTheRecordReset) {
    SetCard(1);
    ASSERT_EQ(api->ReadIdCard(), 0);
    // Only 1, 2 and 3 count as success for the content read, so 0 and 4 test both edges. Unlike a
    // stop at authentication, this failure clears the fields of the earlier card.
    for (int result : {0, 4, -1, INT_MAX}) {
        SCOPED_TRACE(result);
        SetResult("Read_Content", result);
        log->Clear();
        EXPECT_EQ(api->ReadIdCard(), -1);
        EXPECT_EQ(log->Entries(), Lines{kReadFailed});
        EXPECT_EQ(AllFields(), std::vector<std::string>(18, "<-1>"));
    }
    // The record is empty, so a failing Authenticate no longer stops a read,
    // and the content read decides: first it fails, then it succeeds.
    SetResult("Authenticate", 0);
    sim->ClearCallLog();
    log->Clear();
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_EQ(sim->CallLog(), (Lines{"Authenticate", "Read_Content(2)"}));
    EXPECT_EQ(log->Entries(), Lines{kReadFailed});
    SetText("getIDNum", "");  // keeps the gate open after each success
    // Authenticate still answers 0 here. If the first success stored an ID number, the second
    // round would stop at authentication and return -1.
    for (int result : {1, 2, 3}) {
        SetResult("Read_Content", result);
        EXPECT_EQ(api->ReadIdCard(), 0) << result;
    }
}

TEST_F(ReadTest, PhotoFailureStillReads) {
    SetCard(1);
    // The photo is optional: its failure is logged before the success line, and the read still
    // returns 0 with its texts filled in.
    SetResult("GetBmpPhotoExt", 0);
    EXPECT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(log->Entries(), (Lines{kPhotoFailed, kReadOk}));
    EXPECT_EQ(api->Field(1), "NAME");
}

TEST_F(ReadTest, TheSimulatorsOwnCard) {
    // No overrides: the built-in card lying on the reader.
    EXPECT_EQ(api->ReadIdCard(), 0);
    std::string id = api->Field(8);
    // ASSERT, because the lines below index characters up to 17.
    ASSERT_EQ(id.size(), 18u);
    // ISO 7064 MOD 11-2 check digit.
    const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (id[static_cast<std::size_t>(i)] - '0') * weights[i];
    // The weighted sum modulo 11 picks the check character. For the number in SetCard,
    // 11010519870605123X, the sum is 222, which leaves 2, and position 2 of the string is 'X'.
    EXPECT_EQ(id[17], "10X98765432"[sum % 11]);
    EXPECT_NE(api->Field(1), "<-1>");
    // Characters 6 to 9 of the number are the birth year, so the built-in card must agree with
    // itself.
    EXPECT_EQ(api->Field(4), id.substr(6, 4));
    // It stays on the reader: the next read fails at the gate.
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_EQ(log->Matching("Authenticate Failed!").size(), 1u);
}

}  // namespace
