// The idcard tool end to end: run as a child process against the simulated
// SDK, its output held against the example scenarios and what the SDK
// itself writes.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "library_headers.h"
#include "platform_util.h"
#include "run_program.h"
#include "sdk_reference.h"
#include "stage.h"

using nlohmann::json;
using support::Stage;
using tool_test::Outcome;

namespace {

// What watch says once on standard error when detection has started.
const char kWaiting[] = "idcard watch: waiting for a card (Ctrl+C stops).\n";

// Standard error without that line.
std::string WithoutWaiting(const std::string& err) {
    // Takes out the first occurrence only, so a line said twice still shows up in the caller's
    // line count. Text without the line comes back unchanged, which lets read and watch share the
    // same checks.
    std::string rest = err;
    auto at = rest.find(kWaiting);
    if (at != std::string::npos) rest.erase(at, std::string(kWaiting).size());
    return rest;
}

std::string ToolName() { return support::kWindows ? "idcard.exe" : "idcard"; }

std::string InBin(const std::string& name) { return support::BinDir() + Stage::Sep() + name; }
// The path of a library as programs linked with it load it: by its SONAME
// (librecogn.so.1) on Linux.
std::string Linked(const std::string& path) { return support::kWindows ? path : path + ".1"; }

std::string ScenarioPath(const std::string& name) { return InBin("scenarios" + Stage::Sep() + name); }

// parse throws on text that is not JSON, so an unusable scenario fails the test instead of giving
// empty expectations.
json LoadJson(const std::string& path) { return json::parse(support::ReadFile(path)); }

// The tool's output format, written down once more: JSON key and label of
// every index, table A (types 1 and 3) and table B (type 2).
struct Column {
    // The member's name under "fields" in the JSON output; the label is what the text output
    // prints for the same index.
    const char* key;
    const char* label;
};
// The position carries the meaning: entry i is field index i + 1 and is compared with element i of
// ExpectedFields, so address, at position 6, is index 7. A change of order here needs the same
// change in ExpectedFieldsOf.
const std::array<Column, 18> kTableA = {{
    {"name", "Name"},
    {"sex", "Sex"},
    {"nation", "Nation"},
    {"birth_year", "Birth year"},
    {"birth_month", "Birth month"},
    {"birth_day", "Birth day"},
    {"address", "Address"},
    {"id_number", "ID number"},
    {"issuing_authority", "Issuing authority"},
    {"valid_from_year", "Valid from, year"},
    {"valid_from_month", "Valid from, month"},
    {"valid_from_day", "Valid from, day"},
    {"valid_until_year", "Valid until, year"},
    {"valid_until_month", "Valid until, month"},
    {"valid_until_day", "Valid until, day"},
    {"sam_id", "SAM id"},
    {"pass_number", "Pass number"},
    {"issue_count", "Issue count"},
}};
// The second name at index 2 moves sex to index 3, and the birth date comes after the validity
// dates; a label taken from table A would be wrong for most of these indexes.
const std::array<Column, 18> kTableB = {{
    {"name", "Name"},
    {"name_again", "Name (again)"},
    {"sex", "Sex"},
    {"id_number", "ID number"},
    {"nationality", "Nationality"},
    {"chinese_name", "Chinese name"},
    {"valid_from_year", "Valid from, year"},
    {"valid_from_month", "Valid from, month"},
    {"valid_from_day", "Valid from, day"},
    {"valid_until_year", "Valid until, year"},
    {"valid_until_month", "Valid until, month"},
    {"valid_until_day", "Valid until, day"},
    {"birth_year", "Birth year"},
    {"birth_month", "Birth month"},
    {"birth_day", "Birth day"},
    {"unknown", "Unknown (constant)"},
    {"issuing_authority", "Issuing authority"},
    {"card_kind", "Card kind"},
}};
const std::array<Column, 18>& TableOf(int type) { return type == 2 ? kTableB : kTableA; }

// The field lines of the text output: " 7  Address               value".
struct TextLine {
    // Up to the first two spaces in a row, so without the padding that follows it.
    std::string label;
    // No value when nothing follows the label column. The text output cannot tell an empty value
    // from an absent one, so tests that need the difference look at the JSON.
    std::optional<std::string> value;
};
// Takes a line apart by columns, counted from 0: the index in columns 0 to 2, two spaces, the
// label from column 5 in a width of 22, and the value from column 27. The longest labels have 18
// characters, so at least four spaces end each of them.
std::map<int, TextLine> FieldLines(const std::string& out) {
    std::map<int, TextLine> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Tells field lines from the rest by the two spaces at columns 3 and 4. "Card type 1: ..."
        // has "d " there and "Checks: ..." has "ck", so both are passed over; the length test
        // comes first because a shorter line has no value part to cut.
        if (line.size() < 6 || line.compare(3, 2, "  ") != 0) continue;
        // atoi skips the leading blanks and stops at the next one. A line without a number would
        // be stored under 0 and so spoil the count of 18 the callers expect.
        int index = std::atoi(line.substr(0, 3).c_str());
        std::string rest = line.substr(5);
        TextLine parsed;
        parsed.label = rest.substr(0, rest.find("  "));
        if (rest.size() > 22) parsed.value = rest.substr(22);
        lines[index] = parsed;
    }
    return lines;
}

// A newline at the end gives no extra empty line: "a\nb\n" is two lines. Empty text gives none, so
// at(0) on the result throws and back() needs a check first.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The ASSERTs here leave this function only; the calling test goes on with its other checks. A
// count of 18 together with the presence of all 18 keys also rules out a key the table does not
// name.
void ExpectFieldsInJson(const json& fields, int type, const tool_test::ExpectedFields& expected) {
    ASSERT_TRUE(fields.is_object());
    EXPECT_EQ(fields.size(), 18u);
    const auto& table = TableOf(type);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(std::string("index ") + std::to_string(i + 1) + " " + table[i].key);
        // Has to come before the lookups: fields is const, and operator[] on a const object must
        // not be given a key that is missing.
        ASSERT_TRUE(fields.contains(table[i].key));
        if (expected[i]) {
            EXPECT_EQ(fields[table[i].key], *expected[i]);
        } else {
            // No value must be JSON null, while an empty text in expected has to appear as "". The
            // long-term card needs this difference for its expiry month and day.
            EXPECT_TRUE(fields[table[i].key].is_null()) << fields[table[i].key];
        }
    }
}

// Base of the tests that run the tool. GoogleTest makes a new object for each test, so the folder,
// the log and the files a test creates are its own.
class ToolTest : public ::testing::Test {
protected:
    // The tool in bin/ with a scenario; its log goes to a file of the test.
    Outcome Run(const std::string& scenario, const std::vector<std::string>& args,
                const tool_test::RunOptions& options = {}) {
        // The child is given no environment of its own and inherits the one of the test process.
        // Both variables therefore have to stay set until RunProgram returns, which these scopes
        // see to.
        support::ScopedEnv scenarioVar("TERMB_SIM_SCENARIO", support::ToAnsi(scenario));
        support::ScopedEnv logVar("EL_LOG", support::ToAnsi(LogPath()));
        return tool_test::RunProgram(InBin(ToolName()), args, options);
    }
    std::string File(const std::string& name) const { return dir.File(name); }
    // The runs of one test share this log, so a test that looks for a line of one particular run
    // has to empty the file before it.
    std::string LogPath() const { return File("tool.log"); }

    // Holds what a test writes: scenarios made on the spot, saved photos and fingerprints, and the
    // log.
    support::TempDir dir;
};

// An example scenario with the card type and the table letter the JSON output must give for its
// first card.
struct CardCase {
    const char* scenario;
    int type;
    const char* table;
};

// GoogleTest finds this by argument type and uses it to name the parameter in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.scenario; }

class CardTypeTest : public ToolTest, public ::testing::WithParamInterface<CardCase> {};

// The expected values come from the scenario file and the labels from the tables above, so neither
// side of the comparison passes through the tool's own code.
TEST_P(CardTypeTest, TextShowsEveryIndexWithTheLabelOfItsTable) {
    const CardCase& c = GetParam();
    auto expected = tool_test::ExpectedFieldsOf(LoadJson(ScenarioPath(c.scenario)));
    Outcome run = Run(ScenarioPath(c.scenario), {"read"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string first = Lines(run.out).at(0);
    // rfind with position 0 tries a match at the start alone, which makes this a "starts with"
    // test; the same form is used in the tests below.
    EXPECT_EQ(first.rfind("Card type " + std::to_string(c.type) + ": ", 0), 0u) << run.out;
    EXPECT_NE(first.find("simulated reader"), std::string::npos) << first;

    auto lines = FieldLines(run.out);
    // Must hold before the loop, since lines[index] on the map would quietly add an empty entry
    // for a missing index.
    ASSERT_EQ(lines.size(), 18u) << run.out;
    const auto& table = TableOf(c.type);
    for (int index = 1; index <= 18; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        EXPECT_EQ(lines[index].label, table[static_cast<std::size_t>(index - 1)].label);
        // FieldLines gives no value for an empty text, so this equality suits cards whose dates
        // are full YYYYMMDD texts. The card with an expiry in words has a test of its own.
        EXPECT_EQ(lines[index].value, expected[static_cast<std::size_t>(index - 1)]);
    }
}

// One run with both files asked for. The JSON is compared with the scenario, and the saved files
// with those the SDK writes when the test process reads the same card itself.
TEST_P(CardTypeTest, JsonNamesEveryFieldAndTheFilesMatchWhatTheSdkWrote) {
    const CardCase& c = GetParam();
    // Read once and used for both the expected fields and SdkFilesFor, so that both describe the
    // same card.
    std::string scenarioText = support::ReadFile(ScenarioPath(c.scenario));
    auto expected = tool_test::ExpectedFieldsOf(json::parse(scenarioText));
    std::string photo = File("photo.bmp");
    std::string fingerprint = File("fp.dat");
    Outcome run = Run(ScenarioPath(c.scenario), {"read", "--json", "--photo", photo, "--fp", fingerprint});
    ASSERT_EQ(run.status, 0) << run.err;
    // A card is one line of JSON, which lets a script read the output line by line. The check
    // stops the test before parse meets something else.
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;

    json card = json::parse(run.out);
    EXPECT_EQ(card["card_type"], c.type);
    EXPECT_EQ(card["table"], c.table);
    EXPECT_EQ(card["simulated"], true);
    EXPECT_EQ(card["long_term"], false);
    ExpectFieldsInJson(card["fields"], c.type, expected);

    tool_test::SdkFiles sdk = tool_test::SdkFilesFor(scenarioText);
    // Compared as parsed pictures and not byte for byte, so the header may differ; size and pixel
    // rows, padding bytes included, must be the same.
    auto saved = tool_test::ParseBmp(support::ReadFile(photo));
    auto original = tool_test::ParseBmp(sdk.photoBmp);
    ASSERT_TRUE(saved) << "not a 24-bit BMP file: " << photo;
    ASSERT_TRUE(original);
    EXPECT_EQ(saved->width, original->width);
    EXPECT_EQ(saved->height, original->height);
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print the binary
    // pixel data; the fingerprint below is compared the same way.
    EXPECT_TRUE(saved->pixels == original->pixels) << "the pixels differ from the SDK's zp.bmp";
    // The whole object is compared, so an additional member such as "error" would fail here too.
    EXPECT_EQ(card["photo"], (json{{"file", photo}, {"width", original->width}, {"height", original->height}}));

    // With an empty reference, an empty or unwritten file could pass the comparison that follows.
    ASSERT_FALSE(sdk.fingerprint.empty());
    EXPECT_TRUE(support::ReadFile(fingerprint) == sdk.fingerprint) << "differs from the SDK's FP.DAT";
    EXPECT_EQ(card["fingerprint"], (json{{"file", fingerprint}, {"bytes", sdk.fingerprint.size()}}));
}

// The function at the end names the tests type1, type2 and type3. Test names must be unique within
// a suite, so a second card of the same type would need another naming.
INSTANTIATE_TEST_SUITE_P(Scenarios, CardTypeTest,
                         ::testing::Values(CardCase{"resident-card.json", 1, "A"},
                                           CardCase{"permanent-residence-card.json", 2, "B"},
                                           CardCase{"residence-permit.json", 3, "A"}),
                         [](const auto& info) { return "type" + std::to_string(info.param.type); });

TEST_F(ToolTest, LongTermCardShowsItsExpiryWholeAndSaysSo) {
    const std::string scenario = ScenarioPath("long-term-card.json");
    Outcome text = Run(scenario, {"read"});
    ASSERT_EQ(text.status, 0) << text.err;
    auto lines = FieldLines(text.out);
    // Indexes 13 to 15 are the expiry year, month and day. A date in words cannot be cut into
    // parts: it stands whole at the year, with an English addition in the text output, and the
    // other two lines stay without a value.
    EXPECT_EQ(lines[13].value, std::optional<std::string>("长期 (long-term)")) << text.out;
    EXPECT_EQ(lines[14].value, std::nullopt);
    EXPECT_EQ(lines[15].value, std::nullopt);
    EXPECT_EQ(lines[10].value, std::optional<std::string>("2012")) << "an ASCII date is cut as before";

    Outcome run = Run(scenario, {"read", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json card = json::parse(run.out);
    EXPECT_EQ(card["long_term"], true);
    // The JSON carries the card's own words without the addition; the flag long_term tells a
    // program what they mean. Month and day are empty texts, not null, because the card does have
    // an expiry entry.
    EXPECT_EQ(card["fields"]["valid_until_year"], "长期");
    EXPECT_EQ(card["fields"]["valid_until_month"], "");
    EXPECT_EQ(card["fields"]["valid_until_day"], "");
    // Covers the remaining fields and comes to the same three expiry values another way, through
    // DatePart.
    ExpectFieldsInJson(card["fields"], 1, tool_test::ExpectedFieldsOf(LoadJson(scenario)));
}

// The checks of each example card, as the last text line and as "checks".
TEST_F(ToolTest, ChecksOfTheExampleCards) {
    struct Case {
        const char* scenario;
        json checks;       // all but the age, which depends on today
        std::string text;  // the line up to "; age "
    };
    // Whether a card has expired is judged on the day of the run, so an entry with expired false
    // needs a valid_until that has not passed. For the long-term card valid_until is null and
    // expired is still false.
    const Case cases[] = {
        {"resident-card.json",
         {{"id_number_valid", true},
          {"expired", false},
          {"long_term", false},
          {"birth_date", "1985-06-12"},
          {"valid_from", "2015-07-20"},
          {"valid_until", "2035-07-20"}},
         "Checks: ID number check digit right; valid until 2035-07-20, not expired"},
        {"expired-card.json",
         {{"id_number_valid", true},
          {"expired", true},
          {"long_term", false},
          {"birth_date", "1978-11-23"},
          {"valid_from", "2010-03-15"},
          {"valid_until", "2020-03-15"}},
         "Checks: ID number check digit right; valid until 2020-03-15, expired"},
        {"wrong-check-digit.json",
         {{"id_number_valid", false},
          {"expired", false},
          {"long_term", false},
          {"birth_date", "2001-04-09"},
          {"valid_from", "2019-06-10"},
          {"valid_until", "2029-06-10"}},
         "Checks: ID number check digit wrong; valid until 2029-06-10, not expired"},
        {"long-term-card.json",
         {{"id_number_valid", true},
          {"expired", false},
          {"long_term", true},
          {"birth_date", "1958-09-03"},
          {"valid_from", "2012-04-15"},
          {"valid_until", nullptr}},
         "Checks: ID number check digit right; valid long-term, not expired"},
        {"permanent-residence-card.json",
         {{"id_number_valid", true},
          {"expired", false},
          {"long_term", false},
          {"birth_date", "1988-02-20"},
          {"valid_from", "2023-03-01"},
          {"valid_until", "2033-03-01"}},
         "Checks: ID number check digit right; valid until 2033-03-01, not expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Outcome run = Run(ScenarioPath(c.scenario), {"read", "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        json checks = json::parse(run.out)["checks"];
        ASSERT_TRUE(checks.is_object()) << run.out;
        // Six members listed in the case plus the age. The age is tested for its type first, as
        // its value changes with the day of the run.
        EXPECT_EQ(checks.size(), 7u) << checks;
        EXPECT_TRUE(checks["age"].is_number_integer()) << checks;
        // The age is taken out of a copy and the rest compared as a whole, so a wrong, missing or
        // additional member shows up in one comparison.
        json rest = checks;
        rest.erase("age");
        EXPECT_EQ(rest, c.checks);

        Outcome text = Run(ScenarioPath(c.scenario), {"read"});
        ASSERT_EQ(text.status, 0) << text.err;
        // The age expected in the text is the one the JSON run gave, which ties the two outputs
        // together without working the age out again here.
        EXPECT_EQ(Lines(text.out).back(), c.text + "; age " + std::to_string(checks["age"].get<int>()));
    }
}

// Expiry and age are told on today's local date: a card valid through
// today has not expired, and a holder born on this day 28 years ago is 28.
// A number the card does not carry is no value, not "-1".
TEST_F(ToolTest, ChecksAreOnTodaysLocalDateAndAbsentNumbersAreNoValue) {
    std::time_t now = std::time(nullptr);
    // Local time and not UTC, as the two can be on different dates. The child inherits the same
    // zone settings, so both sides mean the same day.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char today[16];
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    const int year = local.tm_year + 1900;
    std::string scenario = File("today.json");
    // Puts both dates on their boundary: the expiry is today and the 28th birthday is today.
    // Counting one day off either way would give "expired" or 27. tm_mon counts from 0, hence the
    // + 1, and the 15-digit number is a form that has no check digit.
    support::WriteFile(scenario, "{\"cards\": [{\"type\": 1, \"idNum\": \"440304850612003\", \"birthYear\": " +
                                     std::to_string(year - 28) + ", \"birthMon\": " + std::to_string(local.tm_mon + 1) +
                                     ", \"birthDay\": " + std::to_string(local.tm_mday) + ", \"expiredDate\": \"" +
                                     today + "\"}]}");
    // The later position is filled first: 20350720 becomes 203507-20 and then 2035-07-20. The
    // other way round, the first dash would move the place of the second.
    std::string iso = std::string(today).insert(6, "-").insert(4, "-");

    Outcome text = Run(scenario, {"read"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(Lines(text.out).back(),
              "Checks: ID number without check digit; valid until " + iso + ", not expired; age 28");
    // Index 18 is the issue count, which a type 1 card does not have; its line must be there but
    // end after the label.
    EXPECT_EQ(FieldLines(text.out)[18].value, std::nullopt) << text.out;

    std::string bare = File("bare.json");
    // No birth date and no validity at all, only a number. What cannot be known from that has to
    // come out as null.
    support::WriteFile(bare, R"({"cards": [{"type": 1, "idNum": "440304198506120035"}]})");
    Outcome run = Run(bare, {"read", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    json card = json::parse(run.out);
    for (const char* key : {"birth_year", "birth_month", "birth_day", "issue_count"}) {
        EXPECT_TRUE(card["fields"][key].is_null()) << key << ": " << card["fields"][key];
    }
    EXPECT_EQ(card["checks"]["age"], nullptr);
    EXPECT_EQ(card["checks"]["birth_date"], nullptr);
    // Null, not false: without an expiry date the tool must not claim that the card is still
    // valid.
    EXPECT_EQ(card["checks"]["expired"], nullptr);
}

// A card that lacks the photo or the fingerprint is not a failure: the status stays 0 and both
// members are null, although files were asked for.
TEST_F(ToolTest, CardWithoutPhotoOrFingerprintIsStillRead) {
    std::string scenario = File("bare.json");
    support::WriteFile(scenario, R"({"cards": [{"type": 1, "name": "样例", "idNum": "110105199003070025",
                                     "photo": false, "fingerprint": false}]})");
    std::string photo = File("photo.bmp");
    std::string fingerprint = File("fp.dat");
    Outcome run = Run(scenario, {"read", "--json", "--photo", photo, "--fp", fingerprint});
    ASSERT_EQ(run.status, 0) << run.err;
    json card = json::parse(run.out);
    EXPECT_EQ(card["fields"]["name"], "样例");
    EXPECT_TRUE(card["photo"].is_null());
    EXPECT_TRUE(card["fingerprint"].is_null());
    // No file may be created, not even an empty one, or a script would take it for a saved photo.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(photo)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(fingerprint)));
}

TEST_F(ToolTest, WatchPrintsEachCardOfTheTimelineThenStops) {
    json scenario = LoadJson(ScenarioPath("three-cards.json"));
    // A zone east of UTC by a whole number of hours and some minutes, so
    // that both parts of the offset are seen.
    support::ScopedEnv zone("TZ", std::string("XYZ-5:45"));
    // In TZ the sign is the reverse of the usual one, so XYZ-5:45 lies 5 h 45 min east of UTC and
    // must show as +05:45. The 20 s stay below the 30 s after which RunProgram kills the child, so
    // the tool has the chance to report a time-out itself.
    Outcome run = Run(ScenarioPath("three-cards.json"), {"watch", "--json", "--count", "3", "--timeout", "20"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kWaiting) << "said once, before the first card";
    auto lines = Lines(run.out);
    // Stops the test before the loop, which pairs line i with card i of the scenario and so also
    // checks the order of the cards.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("card " + std::to_string(i));
        json card = json::parse(lines[i]);
        int type = scenario["cards"][i]["type"];
        EXPECT_EQ(card["card_type"], type);
        EXPECT_EQ(card["simulated"], true);
        ExpectFieldsInJson(card["fields"], type, tool_test::ExpectedFieldsOf(scenario, i));
        EXPECT_EQ(card["checks"]["id_number_valid"], true) << card["checks"];
        // When it was read: local time with the zone's offset.
        std::string at = card.value("read_at", "");
        // regex_match needs the whole text to fit: date, T, time with three digits of
        // milliseconds, and the offset, with nothing after it.
        EXPECT_TRUE(std::regex_match(at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+05:45)"))) << at;
    }
}

// Each way of asking the tool to stop from outside, once the port is open
// (by then the tool is past setting up its handling): detection stopped,
// the library deinitialised, the tool's line in the log. A watch then ends
// with status 0; a read (here one the SDK takes 2 s over) shows no card.
TEST_F(ToolTest, ReadAndWatchEndCleanlyWhenAskedToStop) {
    // The signal number is used on POSIX only; on Windows Spawn sends Ctrl+C whatever it is, hence
    // the 0 there. The name is what the tool must call the event in its messages and in the log.
    struct Case {
        const char* command;
        int signal;
        const char* name;
    };
    // Wine 8 sends Ctrl+C to a console's processes, but refuses Ctrl+Break
    // (invalid handle), and a console closing cannot be made to happen.
    const std::vector<Case> cases =
        support::kWindows
            ? std::vector<Case>{{"watch", 0, "Ctrl+C"}, {"read", 0, "Ctrl+C"}}
            : std::vector<Case>{
                  {"watch", 2, "SIGINT"}, {"watch", 15, "SIGTERM"}, {"watch", 1, "SIGHUP"}, {"read", 15, "SIGTERM"}};
    std::string slowRead = File("slow-read.json");
    // The 2000 ms leave time for the request to arrive while the read is still going on, as Spawn
    // tries the stop condition about every 5 ms.
    support::WriteFile(slowRead, R"({"cards": [{"type": 1}], "delays": {"Read_Content": 2000}})");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        bool watch = std::string(c.command) == "watch";
        // Emptied for each case: stopWhen looks for a line in this file, and one left by the case
        // before would stop the new child before it had opened its port.
        support::WriteFile(LogPath(), "");
        tool_test::RunOptions options;
        options.signal = c.signal;
        // Called again and again by the polling loop in Spawn until it gives true, and not after
        // that, so the child is asked to stop once.
        options.stopWhen = [this] {
            return support::ReadFile(LogPath()).find("InitCommExt success") != std::string::npos;
        };
        // The watch gets a reader without a card, so it has nothing to print and would go on
        // waiting; the read gets the slow card.
        Outcome run = Run(watch ? ScenarioPath("empty-reader.json") : slowRead, {c.command}, options);
        EXPECT_EQ(run.out, "");
        if (watch) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, kWaiting);
        } else {
            // For a read, being stopped means that no card was shown, which is status 1, the one a
            // reader without a card gives too.
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string("idcard: ended on ") + c.name + " before a card was shown.\n");
        }
        std::string log = support::ReadFile(LogPath());
        // The line that has to come before the closing one. A read starts no detection that could
        // be stopped, so the opening of the port stands in for it.
        std::size_t stop = log.find(watch ? "Stop IdCard read!" : "InitCommExt success");
        std::size_t ended = log.find(std::string("idcard ") + c.command + " ended on " + c.name +
                                     ": detection stopped, library deinitialised");
        // Both positions are tested for npos before they are compared: npos is the largest value,
        // so a missing closing line would pass the less-than test alone.
        EXPECT_NE(stop, std::string::npos) << log;
        EXPECT_NE(ended, std::string::npos) << log;
        EXPECT_LT(stop, ended) << log;
    }
}

// Standard output that takes nothing is an error of its own (4), named on
// standard error; a pipe whose reader has had enough ends the tool quietly,
// and cleanly.
TEST_F(ToolTest, OutputThatCannotBeWrittenIsAnErrorButAClosedPipeIsNot) {
    using tool_test::Output;
    struct Case {
        const char* name;
        Output output;
        std::vector<std::string> args;
    };
    // Covers output written card by card, as one report and as help text, so that each way of
    // writing notices the failure.
    std::vector<Case> cases = {
        {"read, closed", Output::kClosed, {"read"}},
        {"watch, closed", Output::kClosed, {"watch", "--json", "--count", "3"}},
        // Wine's Z: drive reaches the device too.
        {"read, full device", Output::kFull, {"read", "--json"}},
        {"watch, full device", Output::kFull, {"watch", "--count", "3"}},
        {"doctor, full device", Output::kFull, {"doctor"}},
        {"help, closed", Output::kClosed, {"--help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool_test::RunOptions options;
        options.output = c.output;
        Outcome run = Run(ScenarioPath("three-cards.json"), c.args, options);
        // A status of its own, so that a script can tell lost output from a failed read. The watch
        // cases must end with it as well and not go on waiting for cards nobody would see.
        EXPECT_EQ(run.status, 4);
        std::string err = WithoutWaiting(run.err);
        // One line even for a watch told to show three cards: the failure is named once. The
        // waiting line is taken out first, because it goes to standard error, which still works
        // here.
        EXPECT_EQ(Lines(err).size(), 1u) << run.err;
        EXPECT_EQ(err.rfind("idcard: the output could not be written: ", 0), 0u) << run.err;
    }

    tool_test::RunOptions firstLine;
    firstLine.output = Output::kFirstLine;
    // Three cards, the reader of the pipe gone after the first.
    Outcome run = Run(ScenarioPath("three-cards.json"), {"watch", "--json"}, firstLine);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kWaiting);
    // Spawn takes one line and then closes the pipe, so run.out holds the first card and nothing
    // after it.
    ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(json::parse(run.out)["card_type"], 1);
    // Nothing is said on standard error about the closed pipe; the log is where the reason and the
    // orderly end can be seen.
    std::string log = support::ReadFile(LogPath());
    EXPECT_NE(log.find("idcard watch ended on a closed output pipe: detection stopped, library deinitialised"),
              std::string::npos)
        << log;
}

// A photo that cannot be written is never taken for a card without one.
TEST_F(ToolTest, PhotoThatCannotBeWrittenIsToldApartFromNone) {
    // The folder does not exist, so the photo cannot be written, while the fingerprint goes to a
    // place that works. That separates the failure of one file from the other.
    std::string photo = File("no-such-folder") + Stage::Sep() + "photo.bmp";
    std::string fingerprint = File("fp.dat");
    std::string scenario = ScenarioPath("resident-card.json");

    Outcome text = Run(scenario, {"read", "--photo", photo, "--fp", fingerprint});
    // Status 3 is for a card that was read and shown but whose file could not be saved; the output
    // is still complete apart from that.
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.out.find("Photo: could not be written to " + photo), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("none on this card"), std::string::npos) << text.out;
    // One file failing must not keep the other from being written and named.
    EXPECT_NE(text.out.find("Fingerprint data: " + fingerprint), std::string::npos) << text.out;
    EXPECT_EQ(text.err.rfind("idcard: the photo could not be written to " + photo + ": ", 0), 0u) << text.err;

    Outcome run = Run(scenario, {"read", "--json", "--photo", photo, "--fp", fingerprint});
    EXPECT_EQ(run.status, 3);
    json card = json::parse(run.out);
    // An object with "error", where a card without a photo has null. Width and height are left
    // out, since there is no file they would describe.
    ASSERT_TRUE(card["photo"].is_object()) << card["photo"];
    EXPECT_EQ(card["photo"]["file"], photo);
    EXPECT_EQ(card["photo"]["error"].get<std::string>().rfind("could not be written: ", 0), 0u) << card["photo"];
    EXPECT_FALSE(card["photo"].contains("width"));
    EXPECT_EQ(card["fingerprint"]["file"], fingerprint);
}

// Where a test runs the tool: in bin/, its log a file of the test's
// (EL_LOG); or staged, in a folder of its own beside copies of the
// libraries (with or without the SDK, or a variant of it) as a host's
// machine has them, its log el.log beside el.
class ToolPlace {
public:
    // Without staged the constructor returns at once: the SDK, variant and helper arguments have
    // no effect then and m_stage stays empty. With it the libraries are put in place first, as
    // tool() gives the staged path only once m_stage exists.
    ToolPlace(bool staged, bool withSdk, const char* sdkVariant, const std::string& testLog, bool withHelper = true)
        : m_testLog(testLog) {
        if (!staged) return;
        support::StageOptions options;
        options.withSdk = withSdk;
        options.sdkVariant = sdkVariant;
        options.withHelper = withHelper;
        m_stage.emplace(options);
        std::filesystem::copy_file(std::filesystem::u8path(InBin(ToolName())), std::filesystem::u8path(tool()));
    }
    // The staged tool stands in the same folder as the copied libraries, so the run uses those and
    // not the ones in bin/.
    std::string tool() const { return m_stage ? m_stage->File(ToolName()) : InBin(ToolName()); }
    // recogn as the tool has it loaded: by its SONAME on Linux.
    std::string recogn() const {
        return Linked(m_stage ? m_stage->recognPath() : InBin(support::LibraryFileName("recogn")));
    }
    // The place where a message must say the log is. It belongs together with logEnv(): a test has
    // to set EL_LOG from there for this path to hold.
    std::string log() const { return m_stage ? m_stage->File("el.log") : m_testLog; }
    // For a staged place only, as are AddFile and PutInPlaceOfSdk: they use m_stage without
    // testing it.
    std::string File(const std::string& name) const { return m_stage->File(name); }
    // Copies a file into the staged folder.
    void AddFile(const std::string& path) const {
        // The file keeps its name, because the system's loader looks for a dependency by name. A
        // file of that name already in the folder makes the copy throw.
        std::filesystem::path from = std::filesystem::u8path(path);
        std::filesystem::copy_file(from, std::filesystem::u8path(m_stage->dir()) / from.filename());
    }
    // In the staged folder, in place of the SDK: a folder ("folder"), a
    // link to itself ("loop"), a link to nothing ("dangling") or a library
    // of the other bitness ("other_bitness").
    void PutInPlaceOfSdk(const std::string& what) const {
        namespace fs = std::filesystem;
        // The folder and the links need a place made without the SDK, as they cannot be created
        // over a file. The library of the other bitness is written as a file and also replaces a
        // copy of the SDK that is already there, which DoctorSdkProcessTest relies on.
        fs::path sdk = fs::u8path(m_stage->sdkPath());
        if (what == "folder") fs::create_directory(sdk);
        if (what == "other_bitness") std::ofstream(sdk, std::ios::binary) << support::OtherBitnessLibrary();
        // The target is the link's own bare name, looked up in the folder of the link, so
        // following it leads back to itself.
        if (what == "loop") fs::create_symlink(sdk.filename(), sdk);
        if (what == "dangling") fs::create_symlink("no-such-sdk", sdk);
    }
    // EL_LOG for the run: none when staged.
    std::optional<std::string> logEnv() const {
        // A staged run must not have EL_LOG, or el would write to the file named there instead of
        // el.log in its own folder.
        return m_stage ? std::nullopt : std::optional<std::string>(support::ToAnsi(m_testLog));
    }

private:
    std::string m_testLog;
    // Present when the place is staged; the accessors choose their paths by it.
    std::optional<Stage> m_stage;
};

// EL_LOG names a folder, where no line can go: the tool names the log that
// el really writes to (a fallback file, or standard error), never the
// folder, in its messages and in doctor alike.
TEST_F(ToolTest, MessagesNameTheLogThatElReallyWrites) {
    std::string folder = File("not-a-file");
    std::filesystem::create_directory(std::filesystem::u8path(folder));
    // A port that fails to open gives both things the test needs: an error message that names a
    // log, and a line "InitCommExt failed" that must be found in it.
    support::ScopedEnv scenarioVar("TERMB_SIM_SCENARIO", support::ToAnsi(ScenarioPath("port-fails.json")));
    support::ScopedEnv logVar("EL_LOG", support::ToAnsi(folder));
    // A per-user fallback stays inside the test's folder.
    support::ScopedEnv stateVar("XDG_STATE_HOME", support::ToAnsi(File("state")));
    // Both variables are set on each platform, as the fallback folder comes from a different one
    // on Windows than on POSIX.
    support::ScopedEnv appDataVar("LOCALAPPDATA", support::ToAnsi(File("appdata")));

    Outcome run = tool_test::RunProgram(InBin(ToolName()), {"read"});
    EXPECT_EQ(run.status, 2);
    auto lines = Lines(run.err);
    ASSERT_FALSE(lines.empty());
    // The last line, because log lines may stand before it when standard error is what el fell
    // back to.
    const std::string sentence = lines.back();
    auto from = sentence.find("(log: ");
    auto to = sentence.find(", last error");
    if (to == std::string::npos) to = sentence.rfind(").");
    ASSERT_NE(from, std::string::npos) << sentence;
    // Cuts the name out of "(log: NAME, last error ...": it begins 6 characters after from, the
    // length of "(log: ", and ends at the comma, or at the closing ")." when no last error is
    // given.
    std::string named = sentence.substr(from + 6, to == std::string::npos ? std::string::npos : to - from - 6);
    EXPECT_NE(named, folder);
    // The name is put to the test: the line about the port has to be found in the place the
    // message gave, whichever of the two it is.
    if (named == "standard error") {
        EXPECT_NE(run.err.find("InitCommExt failed"), std::string::npos) << run.err;
    } else {
        EXPECT_NE(support::ReadFile(named).find("InitCommExt failed"), std::string::npos) << named;
    }

    run = tool_test::RunProgram(InBin(ToolName()), {"doctor", "--json"});
    json report = json::parse(run.out);
    // The doctor runs in the same environment and must come to the same log. json() is null, since
    // standard error has no file name.
    EXPECT_EQ(report["log"]["file"], named == "standard error" ? json() : json(named)) << report["log"];
}

// Paths reached through ".." are shown without it: the scenario and the
// log as named, and (POSIX) the library found through the run path
// $ORIGIN/../lib of a tool in bin/.
TEST_F(ToolTest, PathsAreShownWithoutDotDot) {
    const std::string sep = Stage::Sep();
    support::ScopedEnv scenarioVar(
        "TERMB_SIM_SCENARIO",
        support::ToAnsi(InBin("scenarios" + sep + ".." + sep + "scenarios" + sep + "resident-card.json")));
    // The folder has to exist, because on POSIX a path through sub/.. can be opened only if sub is
    // really there.
    std::filesystem::create_directory(std::filesystem::u8path(File("sub")));
    support::ScopedEnv logVar("EL_LOG", support::ToAnsi(File("sub" + sep + ".." + sep + "tool.log")));
    Outcome run = tool_test::RunProgram(InBin(ToolName()), {"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    json report = json::parse(run.out);
    // "env" says that the scenario was named by the environment variable; the path after it must
    // have lost its detour.
    EXPECT_EQ(report["sdk_kind"]["scenario"], "env " + ScenarioPath("resident-card.json"));
    EXPECT_EQ(report["log"]["file"], LogPath());
    EXPECT_EQ(report["log"]["status"], "ok") << report["log"];

    if (support::kWindows) return;  // a Windows tool finds its libraries beside it
    support::StageOptions options;
    // Puts the libraries into a subfolder, so that a bin folder can stand beside it as in an
    // installed tree; the tool copied there then finds them through its relative run path.
    options.subdir = IDCARD_LIBDIR;
    Stage stage(options);
    std::filesystem::path bin = std::filesystem::u8path(stage.dir()).parent_path() / "bin";
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(std::filesystem::u8path(InBin(ToolName())), bin / ToolName());
    // Takes away the log setting made above for this second part, so that the log is found from
    // the library's folder and that path is checked as well.
    support::ScopedEnv noLog("EL_LOG", std::nullopt);
    run = tool_test::RunProgram((bin / ToolName()).u8string(), {"doctor", "--json"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    report = json::parse(run.out);
    EXPECT_EQ(report["library"]["file"], Linked(stage.recognPath()));
    EXPECT_EQ(report["sdk_file"]["file"], stage.sdkPath());
    EXPECT_EQ(report["log"]["file"], stage.File("el.log"));
    // The version output names library paths too, and they must have been put in order in the same
    // way.
    run = tool_test::RunProgram((bin / ToolName()).u8string(), {"--version"});
    EXPECT_EQ(run.out.find(".."), std::string::npos) << run.out;
}

// A failure: where the tool runs, how, and what it must say.
struct FailureCase {
    const char* name;
    const char* scenario;    // in bin/scenarios; "" for none
    bool staged;             // run from a folder of its own...
    bool withSdk;            // ...with or without the SDK...
    const char* sdkVariant;  // ...or with an SDK that lacks an entry point
    // The command line after the program name. The commands with a json option are left out here,
    // as the error sentence is what is tested.
    std::vector<std::string> args;
    int status;
    std::vector<std::string> saying;  // parts of the sentence on stderr
    const char* sdkAs = "";           // in place of the SDK (PutInPlaceOfSdk)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public ToolTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure must leave standard output empty and say one sentence that begins with the tool's
// name, holds the listed parts and names the log that belongs to the place.
TEST_P(FailureTest, ExitStatusAndOneSentenceNamingTheCauseAndTheLog) {
    const FailureCase& c = GetParam();
    ToolPlace place(c.staged, c.withSdk, c.sdkVariant, LogPath());
    // An empty text means that nothing is put there. This has to come after the place is made, as
    // it writes into the staged folder.
    if (*c.sdkAs) place.PutInPlaceOfSdk(c.sdkAs);
    // Stays without a value when the case names no scenario; those cases fail while the SDK is
    // being found or loaded, before a scenario matters.
    std::optional<std::string> scenario;
    if (*c.scenario) scenario = support::ToAnsi(ScenarioPath(c.scenario));
    support::ScopedEnv scenarioVar("TERMB_SIM_SCENARIO", scenario);
    support::ScopedEnv logVar("EL_LOG", place.logEnv());
    Outcome run = tool_test::RunProgram(place.tool(), c.args);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    // A watch whose detection started said it was waiting first.
    const std::string err = WithoutWaiting(run.err);
    ASSERT_EQ(Lines(err).size(), 1u) << run.err;
    EXPECT_EQ(err.rfind("idcard: ", 0), 0u) << run.err;
    // Parts and not the whole sentence, since it also holds paths and system messages that differ
    // from one machine to another.
    for (const std::string& part : c.saying) EXPECT_NE(err.find(part), std::string::npos) << part << " in " << err;
    EXPECT_NE(err.find("(log: " + place.log()), std::string::npos) << err;
}

const char* const kSdkFile = support::kWindows ? "termb.dll" : "libtermb.so";

// What the tool says of an SDK of the other bitness than itself and recogn.
std::string OtherBitnessSaying() {
    // Takes the pointer size of the test as that of the tool: in a 64-bit build the SDK is said to
    // be a 32-bit library and recogn 64-bit, in a 32-bit build the reverse.
    const std::string own = std::to_string(sizeof(void*) * 8);
    return "it is a " + std::string(sizeof(void*) == 8 ? "32" : "64") + "-bit library, and this recogn is " + own +
           "-bit: it needs a " + own + "-bit reader SDK beside it";
}

// Status 2 stands for a library or port that could not be made ready, 1 for a ready reader that
// gave no card. The cases about the SDK file are staged, since they need a folder whose SDK can be
// left out or replaced; those about the port and the card run in bin/ with a scenario.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureTest,
    ::testing::Values(
        FailureCase{"sdk_missing", "", true, false, "", {"read"}, 2, {kSdkFile, "is missing from"}},
        FailureCase{"sdk_is_folder",
                    "",
                    true,
                    false,
                    "",
                    {"read"},
                    2,
                    {std::string(kSdkFile) + " is a folder, not a file (it is looked for in "},
                    "folder"},
        FailureCase{
            "sdk_incomplete", "", true, true, "no_getCardType", {"read"}, 2, {"lacks an entry point", "getCardType"}},
        FailureCase{"sdk_needs_dependency",
                    "",
                    true,
                    true,
                    "needs_dependency",
                    {"read"},
                    2,
                    {"is there but could not be loaded",
                     support::kWindows ? "it needs sdk_dependency.dll" : "libsdk_dependency.so"}},
        FailureCase{"sdk_of_other_bitness",
                    "",
                    true,
                    false,
                    "",
                    {"read"},
                    2,
                    {"is there but could not be loaded", OtherBitnessSaying()},
                    "other_bitness"},
        FailureCase{"port_fails",
                    "port-fails.json",
                    false,
                    true,
                    "",
                    {"read"},
                    2,
                    {"port could not be opened", "InitCommExt failed"}},
        FailureCase{"watch_port_fails",
                    "port-fails.json",
                    false,
                    true,
                    "",
                    {"watch", "--count", "1"},
                    2,
                    {"port could not be opened"}},
        FailureCase{
            "no_card", "empty-reader.json", false, true, "", {"read"}, 1, {"no card could be read", "reports no card"}},
        FailureCase{"watch_no_card",
                    "empty-reader.json",
                    false,
                    true,
                    "",
                    {"watch", "--timeout", "0.7"},
                    1,
                    {"timed out before any card was read"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A scenario named but unusable: the simulated port stays closed, and the
// tool says which file and what is wrong with it.
TEST_F(ToolTest, ScenarioThatCannotBeUsedKeepsThePortClosedAndSaysWhy) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no such file; "/": a folder
        std::string reason;   // after the path
        std::vector<std::string> args;
    };
    // The column is counted from 1: in the third line of comma.json four spaces come first, the
    // brace is column 5, the comma 15 and the unexpected brace 16. The last two files are valid
    // JSON and fail on what the scenario allows, so they are named by field and not by line.
    const Case cases[] = {
        {"missing.json", nullptr, ", which does not exist", {"read"}},
        {"folder.json", "/", ", which is a folder, not a file", {"read", "--json"}},
        {"empty.json",
         "",
         " is not valid JSON: line 1, column 1: unexpected end of input; expected '[', '{', or a literal",
         {"read"}},
        {"comma.json",
         "{\n  \"cards\": [\n    {\"type\": 1,}\n  ]\n}",
         " is not valid JSON: line 3, column 16: unexpected '}'; expected string literal",
         {"watch"}},
        {"type.json",
         R"({"cards": [{"type": "1"}]})",
         " is not a valid scenario: cards[0].type: expected an integer",
         {"read"}},
        {"typo.json",
         R"({"cards": [{"type": 1, "nmae": "x"}]})",
         " is not a valid scenario: cards[0].nmae: unknown field",
         {"read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = File(c.name);
        // The text "/" cannot be meant as content here; it asks for a folder of that name. With
        // nullptr neither branch runs and the path stays without a file.
        if (c.content && std::string(c.content) == "/") {
            std::filesystem::create_directory(std::filesystem::u8path(path));
        } else if (c.content) {
            support::WriteFile(path, c.content);
        }
        // A file that cannot be read is named as the variable names it.
        std::string reason = (c.reason[0] == ',' ? "TERMB_SIM_SCENARIO names " : "") + path + c.reason;
        // A reason that begins with a comma belongs to a file that could not be read, so the
        // sentence starts with the variable's name; in the other cases it starts with the path
        // itself.
        Outcome run = Run(path, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The whole of standard error is compared, so there can be no waiting line here: the watch
        // case must fail before detection starts.
        EXPECT_EQ(run.err,
                  "idcard: the library could not be initialised because the simulated reader "
                  "cannot use its scenario: " +
                      reason + " (log: " + LogPath() + ", last error: \"InitCommExt failed\").\n");
        EXPECT_NE(support::ReadFile(LogPath()).find("(termb simulator) " + reason), std::string::npos)
            << "the reason is in the log too, for hosts with no standard error";
    }
}

TEST_F(ToolTest, VersionNamesTheToolTheLibraryAndTheSimulatedSdk) {
    Outcome run = Run(ScenarioPath("resident-card.json"), {"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run.out);
    // One line each for the tool, the library and the SDK, in this order; the checks below go by
    // the line number.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], std::string("idcard ") + IDCARD_EXPECTED_VERSION);
    EXPECT_EQ(lines[1].rfind("recogn ", 0), 0u) << lines[1];
    // A search and not an exact comparison: on Linux the library is shown under its SONAME, which
    // adds .1 after this path.
    EXPECT_NE(lines[1].find(InBin(support::LibraryFileName("recogn"))), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("reader SDK ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(", simulated, " + InBin(support::LibraryFileName("termb"))), std::string::npos) << lines[2];
    EXPECT_EQ(lines[1].rfind(std::string("recogn ") + IDCARD_EXPECTED_VERSION + ", ", 0), 0u);
    EXPECT_EQ(lines[2].rfind(std::string("reader SDK ") + IDCARD_EXPECTED_VERSION + ", ", 0), 0u);
}

TEST_F(ToolTest, CommandLineErrors) {
    // Given as both the photo and the fingerprint file in one case. The end of the test looks
    // whether it was created.
    std::string same = File("same.dat");
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the start of the one line on standard error
    };
    // Each text is the start of the line, so some stop before the part that repeats the value. The
    // numbers include ones beyond what their types hold: 1e400 is too large for a double and the
    // 20-digit count for any integer type, and both must be refused, not cut down or taken as
    // infinity.
    const Case cases[] = {
        {{}, "idcard: a command is needed: one of read, watch"},
        {{"fetch"}, "idcard: \"fetch\" is not a command; a command is needed"},
        {{"read", "--bogus"}, "idcard: idcard read does not take --bogus"},
        {{"read", "--photo"}, "idcard: --photo needs a value"},
        {{"read", "--photo", "-"}, "idcard: --photo needs a file name: \"-\" (standard output) is not one"},
        {{"read", "--fp", ""}, "idcard: --fp needs a file name"},
        {{"read", "--photo", same, "--fp", same}, "idcard: --photo and --fp name the same file"},
        {{"watch", "--count", "0"}, "idcard: --count must be a whole number of 1 or more, not \"0\""},
        {{"watch", "--count", "2.5"}, "idcard: --count must be a whole number of 1 or more"},
        {{"watch", "--count", "99999999999999999999"}, "idcard: --count must be at most 2147483647"},
        {{"watch", "--timeout", "1e400"}, "idcard: --timeout must be a number of seconds from 0.001 to 2592000"},
        {{"watch", "--timeout", "0"}, "idcard: --timeout must be a number of seconds"},
        {{"watch", "--timeout", "soon"}, "idcard: --timeout must be a number of seconds"},
        {{"watch", "--count", "-3"}, "idcard: --count must be a whole number of 1 or more, not \"-3\""},
        {{"serve", "--port", "99999"}, "idcard: --port must be a port number from 0 to 65535, not \"99999\""},
        {{"serve", "--port", "-1"}, "idcard: --port must be a port number from 0 to 65535, not \"-1\""},
        {{"serve", "--port", "http"}, "idcard: --port must be a port number from 0 to 65535, not \"http\""},
        {{"serve", "--port", "99999999999999999999"}, "idcard: --port must be a port number from 0 to 65535"},
        {{"serve", "--port"}, "idcard: --port needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Outcome run = Run(ScenarioPath("resident-card.json"), c.args);
        // 64 is the customary status for a wrong command line, apart from the 1 to 4 of a run that
        // started.
        EXPECT_EQ(run.status, 64);
        EXPECT_EQ(run.out, "");
        // One sentence, from the tool, never CLI11's own wording.
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        // The sentence must end with a full stop and the newline; c.err covers its beginning only.
        EXPECT_EQ(run.err.substr(run.err.size() - 2), ".\n") << run.err;
    }
    // A refused command line must have no effect: the check that both names are the same comes
    // before any file is opened.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(same)));
}

// idcard doctor on a good set-up and on each thing that stops a read: the
// status of every step, the failing one's words, and the exit status.
struct DoctorCase {
    // What to set up for idcard doctor and what it must report. The status is 0 when a read could
    // work and 2 when it could not; a step that is a mere warning leaves it at 0.
    const char* name;
    const char* scenario;    // in bin/scenarios
    bool staged;             // in a folder of its own...
    bool withSdk;            // ...with or without the SDK...
    const char* sdkVariant;  // ...or with a variant of it
    int status;
    // Holds the exceptions only. A step not listed here is expected to be "ok", so a step that
    // begins to fail unexpectedly fails the test as well.
    std::map<std::string, std::string> statuses;  // step -> status; the rest "ok"
    std::string failing;                          // a step whose text says...
    std::vector<std::string> saying;              // ...these
    bool dependencyBeside = false;                // the SDK's dependency copied beside it
    const char* sdkAs = "";                       // in place of the SDK (PutInPlaceOfSdk)
    bool logRefused = false;                      // EL_LOG names a folder: el falls back
};

void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }

class DoctorTest : public ToolTest, public ::testing::WithParamInterface<DoctorCase> {};

// Runs the doctor twice in the same place, once for the JSON and once for the text, and checks
// that both reach the verdict the case expects.
TEST_P(DoctorTest, EveryStepAndTheVerdict) {
    const DoctorCase& c = GetParam();
    ToolPlace place(c.staged, c.withSdk, c.sdkVariant, LogPath());
    // With the dependency there, loading gets one step further and fails on what that library
    // needs in turn.
    if (c.dependencyBeside) place.AddFile(SDK_DEPENDENCY_FILE);
    if (*c.sdkAs) place.PutInPlaceOfSdk(c.sdkAs);
    support::ScopedEnv scenarioVar("TERMB_SIM_SCENARIO", support::ToAnsi(ScenarioPath(c.scenario)));
    const std::string folder = File("log-folder");
    if (c.logRefused) std::filesystem::create_directory(std::filesystem::u8path(folder));
    // Either the folder, which el cannot write to, or the setting that belongs to the place. The
    // two variables below matter when el has to look for another file.
    support::ScopedEnv logVar("EL_LOG", c.logRefused ? support::ToAnsi(folder) : place.logEnv());
    // The log el falls back to stays inside the test's folder.
    support::ScopedEnv stateVar("XDG_STATE_HOME", support::ToAnsi(File("state")));
    support::ScopedEnv appDataVar("LOCALAPPDATA", support::ToAnsi(File("appdata")));

    Outcome run = tool_test::RunProgram(place.tool(), {"doctor", "--json"});
    ASSERT_EQ(run.status, c.status) << run.out << run.err;
    // Failures the doctor finds are its result, so they belong in the report on standard output
    // and not on standard error.
    EXPECT_EQ(run.err, "");
    json report = json::parse(run.out);
    // The verdict in the report and the exit status must agree, so that a script may use either.
    EXPECT_EQ(report["read_could_work"], c.status == 0);
    for (const char* step :
         {"library", "sdk_file", "sdk_loads", "entry_points", "sdk_kind", "sdk_process", "port", "log", "code_page"}) {
        auto expected = c.statuses.find(step);
        EXPECT_EQ(report[step]["status"], expected == c.statuses.end() ? "ok" : expected->second)
            << step << ": " << report[step];
    }
    if (!c.failing.empty()) {
        std::string text = report[c.failing]["text"];
        for (const std::string& part : c.saying)
            EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    EXPECT_EQ(report["library"]["file"], place.recogn());
    EXPECT_EQ(report["library"]["version"], IDCARD_EXPECTED_VERSION);
    if (c.logRefused) {
        // Where el writes instead, and why not where it was asked to.
        std::string file = report["log"]["file"];
        EXPECT_NE(file, folder);
        // The fallback must lie in the folder given above for this platform, which also shows that
        // the variables took effect.
        EXPECT_EQ(file.rfind(File(support::kWindows ? "appdata" : "state"), 0), 0u) << file;
        EXPECT_EQ(report["log"]["requested"], folder);
        std::string text = report["log"]["text"];
        // The text has to begin with the file in use, then name the refused one and open a bracket
        // for the reason; the reason is the system's and is not compared.
        EXPECT_EQ(text.rfind(file + ", writable, instead of the file asked for: EL_LOG names " + folder +
                                 ", which cannot be written (",
                             0),
                  0u)
            << text;
    } else {
        EXPECT_EQ(report["log"]["file"], place.log());
        // When the log is where it was asked for, there is nothing to explain, and the member for
        // the reason is null.
        EXPECT_TRUE(report["log"]["requested_error"].is_null()) << report["log"];
    }
    EXPECT_EQ(report["log"]["writable"], true);
    EXPECT_EQ(report["code_page"]["is_936"], support::kWindows) << "the tests run Wine in code page 936";
    if (c.status == 0) {
        EXPECT_EQ(report["simulated"], true);
        EXPECT_EQ(report["sdk_kind"]["scenario"], "env " + ScenarioPath(c.scenario));
    }

    // The text: a line per step, and the verdict last.
    run = tool_test::RunProgram(place.tool(), {"doctor"});
    EXPECT_EQ(run.status, c.status);
    auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 11u) << run.out;
    // The verdict names the first step that failed, even if more did: with an SDK of the other
    // bitness that is "SDK loads", although the SDK process fails too. The chain turns the JSON
    // key into the printed name and takes anything else as "port", so a case with another failing
    // step needs its name added.
    EXPECT_EQ(lines.back(), c.status == 0 ? "A read could work, with the simulated reader."
                                          : "A read cannot work: mend what FAIL marks above, first \"" +
                                                std::string(c.failing == "sdk_file"       ? "SDK file"
                                                            : c.failing == "sdk_loads"    ? "SDK loads"
                                                            : c.failing == "entry_points" ? "entry points"
                                                                                          : "port") +
                                                "\".");
}

// In place of the SDK file nothing (sdkAs ""), or something else: a folder,
// and (where links can be made) a link that loops and one that leads nowhere.
DoctorCase SdkNotAFile(const char* name, const char* sdkAs, const char* saying) {
    // Builds the case for a missing or unusable SDK file. Once that step fails, loading, entry
    // points, kind and port cannot be tried and must say "not_reached". The SDK process is not in
    // the list, so it is still expected to be "ok".
    DoctorCase c{name,
                 "resident-card.json",
                 true,
                 false,
                 "",
                 2,
                 {{"sdk_file", "failed"},
                  {"sdk_loads", "not_reached"},
                  {"entry_points", "not_reached"},
                  {"sdk_kind", "not_reached"},
                  {"port", "not_reached"}},
                 "sdk_file",
                 {saying}};
    c.sdkAs = sdkAs;
    return c;
}

// A function and not a plain list, because some members are set after the case is made and the
// link cases exist on POSIX only.
std::vector<DoctorCase> MoreSetUps() {
    // A refused log does not stop a read, so this is a warning with status 0; the SDK kind is a
    // warning too, as with any simulated SDK here.
    DoctorCase logRefused{"log_refused",
                          "resident-card.json",
                          false,
                          true,
                          "",
                          0,
                          {{"sdk_kind", "warning"}, {"log", "warning"}},
                          "log",
                          {"instead of the file asked for"}};
    logRefused.logRefused = true;
    // The file is there, so sdk_file is "ok" and loading is the first step to fail. The SDK
    // process fails as well: such an SDK would have to run in a helper that can load it, and the
    // staged folder has none.
    DoctorCase otherBitness{"sdk_of_other_bitness",
                            "resident-card.json",
                            true,
                            false,
                            "",
                            2,
                            {{"sdk_loads", "failed"},
                             {"entry_points", "not_reached"},
                             {"sdk_kind", "not_reached"},
                             {"sdk_process", "failed"},
                             {"port", "not_reached"}},
                            "sdk_loads",
                            {"the system does not load it: ", OtherBitnessSaying()}};
    otherBitness.sdkAs = "other_bitness";
    std::vector<DoctorCase> cases = {SdkNotAFile("sdk_is_folder", "folder", "is a folder, not a file"), logRefused,
                                     otherBitness};
    if (!support::kWindows) {
        cases.push_back(SdkNotAFile("sdk_is_link_loop", "loop", "is a link that loops"));
        cases.push_back(
            SdkNotAFile("sdk_is_dangling_link", "dangling", "is a link that leads nowhere (to no-such-sdk)"));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(MoreSetUps, DoctorTest, ::testing::ValuesIn(MoreSetUps()),
                         [](const auto& info) { return std::string(info.param.name); });

// Even the good set-up has one warning, since a simulated SDK can give no real card. With an entry
// point missing, the SDK has been loaded and its kind is still told, but the port is not tried.
// The true at the end of dependency_missing_its_own sets dependencyBeside.
INSTANTIATE_TEST_SUITE_P(
    SetUps, DoctorTest,
    ::testing::Values(
        DoctorCase{"good",
                   "resident-card.json",
                   false,
                   true,
                   "",
                   0,
                   {{"sdk_kind", "warning"}},
                   "sdk_kind",
                   {"simulated", "never a real card"}},
        SdkNotAFile("sdk_missing", "", "is missing"),
        DoctorCase{"sdk_needs_dependency",
                   "resident-card.json",
                   true,
                   true,
                   "needs_dependency",
                   2,
                   {{"sdk_loads", "failed"},
                    {"entry_points", "not_reached"},
                    {"sdk_kind", "not_reached"},
                    {"port", "not_reached"}},
                   "sdk_loads",
                   {"the system does not load it: ",
                    support::kWindows ? "(error 126); it needs sdk_dependency.dll, which cannot be found"
                                      : "libsdk_dependency.so: cannot open shared object file"}},
        DoctorCase{"dependency_missing_its_own",
                   "resident-card.json",
                   true,
                   true,
                   "needs_dependency",
                   2,
                   {{"sdk_loads", "failed"},
                    {"entry_points", "not_reached"},
                    {"sdk_kind", "not_reached"},
                    {"port", "not_reached"}},
                   "sdk_loads",
                   {support::kWindows
                        ? "it needs sdk_dependency_inner.dll (needed by sdk_dependency.dll), which cannot be found"
                        : "libsdk_dependency_inner.so: cannot open shared object file"},
                   true},
        DoctorCase{"entry_point_missing",
                   "resident-card.json",
                   true,
                   true,
                   "no_getCardType",
                   2,
                   {{"entry_points", "failed"}, {"sdk_kind", "warning"}, {"port", "not_reached"}},
                   "entry_points",
                   {"1 of 41 missing: getCardType"}},
        DoctorCase{"port_fails",
                   "port-fails.json",
                   false,
                   true,
                   "",
                   2,
                   {{"sdk_kind", "warning"}, {"port", "failed"}},
                   "port",
                   {"port could not be opened"}}),
    [](const auto& info) { return std::string(info.param.name); });

// idcard doctor's "SDK process": where recogn runs the SDK and why, read as
// recogn reads it (recogn.ini beside it, the environment winning, an
// unknown value taken as in-process, a 32/64-bit SDK in the helper), and
// whether the helper it needs is there. The port step shows recogn agreeing.
struct SdkProcessCase {
    // Settings for where the SDK runs and what the doctor must make of them: the mode it arrives
    // at, where that came from, and whether it can work.
    const char* name;
    const char* ini;                 // recogn.ini beside the library; nullptr: none
    std::optional<std::string> env;  // RECOGN_SDK_PROCESS
    // Whether the staged folder gets the helper program. It matters for the result when the mode
    // is "helper".
    bool withHelper;
    const char* sdkAs;  // in place of the SDK (PutInPlaceOfSdk)
    const char* status;
    const char* mode;
    // Where the mode came from: "default", "file", "environment" or "other_bitness".
    const char* why;
    std::vector<std::string> saying;  // in the text, with the stage's folder for "@"
};

void PrintTo(const SdkProcessCase& c, std::ostream* os) { *os << c.name; }

class DoctorSdkProcessTest : public ToolTest, public ::testing::WithParamInterface<SdkProcessCase> {};

// Compares what the doctor says with what recogn then does: the mode and its reason come from the
// sdk_process step, and the port step shows whether the SDK could be used that way.
TEST_P(DoctorSdkProcessTest, SaysWhereTheSdkRunsAndWhy) {
    const SdkProcessCase& c = GetParam();
    ToolPlace place(true, true, "", LogPath(), c.withHelper);
    // The settings file belongs beside the library, so these tests run staged; in bin/ it would
    // affect other tests as well.
    if (c.ini) support::WriteFile(place.File("recogn.ini"), c.ini);
    // The stage was made with an SDK here; the library of the other bitness is written over that
    // copy.
    if (*c.sdkAs) place.PutInPlaceOfSdk(c.sdkAs);
    support::ScopedEnv modeVar("RECOGN_SDK_PROCESS", c.env);
    support::ScopedEnv scenarioVar("TERMB_SIM_SCENARIO", support::ToAnsi(ScenarioPath("resident-card.json")));

    Outcome run = tool_test::RunProgram(place.tool(), {"doctor", "--json"});
    // Parsed without testing the exit status, which differs between the cases; the port check at
    // the end stands for it.
    json report = json::parse(run.out);
    const json& step = report["sdk_process"];
    EXPECT_EQ(step["status"], c.status) << step;
    EXPECT_EQ(step["mode"], c.mode) << step;
    EXPECT_EQ(step["why"], c.why) << step;
    // Named even when the file does not exist, as in the default case, so that the user learns
    // where to put it.
    EXPECT_EQ(step["settings_file"], place.File("recogn.ini"));
    const bool helper = std::string(c.mode) == "helper";
    // A 64-bit Windows stage has no 32-bit helper: the one for the other
    // bitness is missing there.
    const bool helperThere = c.withHelper && !(*c.sdkAs && support::kWindows && sizeof(void*) == 8);
    // Null when the SDK runs in-process, where the helper is of no concern; true or false is given
    // only in helper mode.
    EXPECT_EQ(step["helper_present"], helper ? json(helperThere) : json()) << step;
    const std::string text = step["text"];
    for (std::string part : c.saying) {
        // Puts the stage's folder, known only now, in place of the "@". One is replaced per part,
        // so a part must not hold a second. The loop variable is a copy, which leaves the shared
        // case unchanged.
        if (const auto at = part.find('@'); at != std::string::npos) part.replace(at, 1, place.File(""));
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    // recogn went the same way: the port opens unless the helper is missing
    // or cannot take the SDK.
    EXPECT_EQ(report["port"]["opens"], std::string(c.status) != "failed") << report["port"];
}

// The end of the sentence in helper mode, for a helper that is there or missing; the "@" is filled
// in by the test.
std::string HelperSaying(bool there) {
    const std::string helper = "@" + Stage::HelperFileName();
    return there ? "; " + helper + " is there" : "; but " + helper + " is missing, so InitIdCard fails";
}

// The file_helper case also shows what the file may look like: a comment line, blanks round the
// key and the equals sign, and a Windows line end. A file without the key counts as the default.
// The environment is tried in both directions, so that it is seen to win and not merely to switch
// the helper on.
INSTANTIATE_TEST_SUITE_P(
    Settings, DoctorSdkProcessTest,
    ::testing::Values(
        SdkProcessCase{"default",
                       nullptr,
                       std::nullopt,
                       true,
                       "",
                       "ok",
                       "in-process",
                       "default",
                       {"in-process, the default (no sdk_process in @recogn.ini, RECOGN_SDK_PROCESS not set)"}},
        SdkProcessCase{"file_helper",
                       "# where the SDK runs\n  sdk_process = helper\r\n",
                       std::nullopt,
                       true,
                       "",
                       "ok",
                       "helper",
                       "file",
                       {"in the helper, as sdk_process=helper in @recogn.ini asks", HelperSaying(true)}},
        SdkProcessCase{"file_without_the_key", "other=1\n", std::nullopt, true, "", "ok", "in-process", "default", {}},
        SdkProcessCase{"environment_wins_for_the_helper",
                       "sdk_process=in-process\n",
                       "helper",
                       true,
                       "",
                       "ok",
                       "helper",
                       "environment",
                       {"as the environment variable RECOGN_SDK_PROCESS=helper asks (it wins over "
                        "sdk_process=in-process in @recogn.ini)"}},
        SdkProcessCase{"environment_wins_for_in_process",
                       "sdk_process=helper\n",
                       "in-process",
                       true,
                       "",
                       "ok",
                       "in-process",
                       "environment",
                       {"in-process, as the environment variable RECOGN_SDK_PROCESS=in-process asks"}},
        SdkProcessCase{"unknown_value",
                       "sdk_process=fast\n",
                       std::nullopt,
                       true,
                       "",
                       "warning",
                       "in-process",
                       "file",
                       {"in-process: sdk_process=fast in @recogn.ini is not a value recogn knows (in-process or "
                        "helper), so it is taken as in-process"}},
        SdkProcessCase{"helper_missing",
                       "sdk_process=helper\n",
                       std::nullopt,
                       false,
                       "",
                       "failed",
                       "helper",
                       "file",
                       {HelperSaying(false)}},
        // The helper for a 32-bit SDK beside a 64-bit library is the 32-bit
        // one, which a stage of the 64-bit build lacks; the helper of a
        // 32-bit or Linux build is of its own bitness and cannot load it.
        SdkProcessCase{"sdk_of_other_bitness",
                       nullptr,
                       std::nullopt,
                       true,
                       "other_bitness",
                       "failed",
                       "helper",
                       "other_bitness",
                       {"in the helper, since the SDK is a " + std::string(sizeof(void*) == 8 ? "32" : "64") +
                        "-bit library and this recogn is " + std::to_string(sizeof(void*) * 8) + "-bit; but @"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
