// Int entry points of the SDK returning values outside what they promise:
// each case states the read's result, its log lines and what one field then
// holds.
#include <climits>
#include <ostream>
#include <utility>
#include <vector>

#include "fault_fixture.h"

namespace {

struct ResultCase {
    const char* name;
    std::vector<std::pair<const char*, int>> results;  // forced on top of the built-in card
    int readResult;
    Lines log;
    int index;          // a field to look at afterwards
    std::string value;  // as RecognApi::Field gives it; "ID" stands for the card's number
};

// The built-in card: a resident ID card lying on the reader.
const std::string kId = "110105199003070025";

// Shown by name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

const ResultCase kCases[] = {
    {"content_int_min", {{"Read_Content", INT_MIN}}, -1, {kReadFailed}, 8, "<-1>"},
    {"content_fp_not_written", {{"Read_Content", -2}}, -1, {kReadFailed}, 8, "<-1>"},
    {"content_zero", {{"Read_Content", 0}}, -1, {kReadFailed}, 1, "<-1>"},
    {"photo_int_min", {{"GetBmpPhotoExt", INT_MIN}}, 0, {kPhotoFailed, kReadOk}, 8, "ID"},
    {"photo_two", {{"GetBmpPhotoExt", 2}}, 0, {kPhotoFailed, kReadOk}, 8, "ID"},
    {"photo_minus_one", {{"GetBmpPhotoExt", -1}}, 0, {kPhotoFailed, kReadOk}, 8, "ID"},
    // A type no table knows: the read succeeds, every index says -1.
    {"type_int_min", {{"getCardType", INT_MIN}}, 0, {kReadOk}, 8, "<-1>"},
    {"type_int_max", {{"getCardType", INT_MAX}}, 0, {kReadOk}, 1, "<-1>"},
    {"type_zero", {{"getCardType", 0}}, 0, {kReadOk}, 8, "<-1>"},
    // Numbers are handed on as they come, in decimal.
    {"birth_year_int_min", {{"getBirthYear", INT_MIN}}, 0, {kReadOk}, 4, "-2147483648"},
    {"birth_month_int_max", {{"getBirthMon", INT_MAX}}, 0, {kReadOk}, 5, "2147483647"},
    {"birth_day_negative", {{"getBirthDay", -7}}, 0, {kReadOk}, 6, "-7"},
    {"visa_times_int_min", {{"getCardType", 3}, {"getVisaTimes", INT_MIN}}, 0, {kReadOk}, 18, "-2147483648"},
    // Codes the tables do not show, and the results of the text getters,
    // change nothing.
    {"codes_out_of_range", {{"getSexCode", INT_MIN}, {"getNationCode", INT_MAX}}, 0, {kReadOk}, 8, "ID"},
    {"text_results_ignored", {{"getIDNum", INT_MIN}, {"getName", -1}, {"GetSAMID", 0}}, 0, {kReadOk}, 8, "ID"},
    // Nothing read yet: the gate lets any Authenticate result through.
    {"authenticate_int_max_first", {{"Authenticate", INT_MAX}}, 0, {kReadOk}, 8, "ID"},
    {"authenticate_int_min_first", {{"Authenticate", INT_MIN}}, 0, {kReadOk}, 8, "ID"},
};

class SdkResultTest : public FaultTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(SdkResultTest, ReadResultLogAndField) {
    const ResultCase& c = GetParam();
    for (const auto& [entry, value] : c.results) SetResult(entry, value);
    EXPECT_EQ(api->ReadIdCard(), c.readResult);
    EXPECT_EQ(log->Entries(), c.log);
    EXPECT_EQ(api->Field(c.index), c.value == "ID" ? kId : c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, SdkResultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, AuthenticateOutOfRangeWithACardReadKeepsTheRecord) {
    ASSERT_EQ(api->ReadIdCard(), 0);
    for (int value : {INT_MIN, -1, 0, 2, INT_MAX}) {
        SCOPED_TRACE(value);
        SetResult("Authenticate", value);
        log->Clear();
        EXPECT_EQ(api->ReadIdCard(), -1);
        EXPECT_EQ(log->Entries(), Lines{kAuthFailed});
        EXPECT_EQ(api->Field(8), kId);
    }
}

TEST_F(FaultTest, CloseCommResultDoesNotMatter) {
    for (int value : {INT_MIN, -1, 0, INT_MAX}) {
        SCOPED_TRACE(value);
        SetResult("CloseComm", value);
        EXPECT_EQ(api->DeinitIdCard(), 0);
        EXPECT_EQ(api->DeinitIdCard(), -1);
        ASSERT_EQ(api->InitIdCard(), 0);
    }
}

}  // namespace
