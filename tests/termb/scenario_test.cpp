// Where the scenario comes from when the SDK is loaded: TERMB_SIM_SCENARIO,
// else termb-sim.json beside the library, else the built-in one; a named
// file that cannot be used leaves the reader empty and its port closed; and
// the scenarios simLoadScenario refuses.
#include <nlohmann/json.hpp>

#include <ctime>
#include <filesystem>
#include <optional>

#include "fixtures.h"
#include "platform_util.h"
#include "stage.h"

namespace termb_test {
namespace {

// Each source has its own samId and its own card type, and the built-in scenario has type 1, so
// two separate values show which one was loaded.
const std::string kEnvScenario = R"({"samId": "from-env", "cards": [{"type": 2}]})";
const std::string kBesideScenario = R"({"samId": "from-beside", "cards": [{"type": 3}]})";
// The text is 30 characters long and breaks off inside the array, so the parser reports the end of
// input at column 31. Changing the text shifts the column expected in the "broken env file" case.
const std::string kBroken = R"({"samId": "broken", "cards": [)";
// The limit itself is still accepted: a file of 4194304 bytes loads, one of 4194305 is refused.
constexpr std::uintmax_t kMaxBytes = 4 * 1024 * 1024;

// One way of loading the library and what must come of it. An empty envFile leaves the variable
// unset and an empty besideFile writes no file. In refused cases samId and cardType are not looked
// at, because the loop goes on to the next case before it reads a card.
struct Origin {
    const char* name;
    std::string envFile;     // written and named by TERMB_SIM_SCENARIO; "-": named, missing;
                             // "/": named, a folder
    std::string besideFile;  // termb-sim.json beside the library copy
    std::string source;      // how simGetScenarioSource starts
    std::string samId;
    int cardType;
    bool refused;          // simGetLastError names the file, the port does not open
    // Left empty it is found in whatever text simGetLastError gives, so cases without a reason
    // pass this check.
    const char* why = "";  // in simGetLastError
    // The env file made this big: padded with spaces, or sparse (zero
    // bytes, not JSON, so only a refusal unread passes) when over 4 MiB.
    std::uintmax_t size = 0;
};

// Size 0 means no padding. The comparison inside guards the unsigned subtraction, which would wrap
// round for a size below the length of the text. The 45 characters of kEnvScenario get 4194259
// spaces to reach 4 MiB, and trailing spaces leave the JSON valid.
void WriteScenario(const std::string& path, const std::string& json, std::uintmax_t size) {
    if (size <= kMaxBytes) {
        support::WriteFile(path, json + std::string(size > json.size() ? size - json.size() : 0, ' '));
        return;
    }
    support::WriteFile(path, json);
    std::filesystem::resize_file(std::filesystem::u8path(path), size);
}

// The scenario is chosen while the library loads, so each case loads a copy from a folder of its
// own. Loading one path twice in a process would give the same library, with its first choice
// still in force.
TEST(ScenarioOrigin, EnvThenBesideThenBuiltIn) {
    const Origin cases[] = {
        {"env file", kEnvScenario, "", "env ", "from-env", 2, false},
        {"beside the library", "", kBesideScenario, "file ", "from-beside", 3, false},
        {"env before beside", kEnvScenario, kBesideScenario, "env ", "from-env", 2, false},
        {"built-in", "", "", "default", kDefaultSamId, 1, false},
        {"broken env file", kBroken, kBesideScenario, "none", "", 0, true,
         "is not valid JSON: line 1, column 31: unexpected end of input"},
        {"missing env file", "-", kBesideScenario, "none", "", 0, true, "which does not exist"},
        {"env names a folder", "/", kBesideScenario, "none", "", 0, true, "which is a folder, not a file"},
        {"broken beside", "", kBroken, "none", "", 0, true, "is not valid JSON"},
        {"not a scenario", "", R"({"cards": [{"name": "no type"}]})", "none", "", 0, true,
         "is not a valid scenario: cards[0]: a card needs a type"},
        {"env file of 4 MiB", kEnvScenario, "", "env ", "from-env", 2, false, "", kMaxBytes},
        {"env file over 4 MiB", kEnvScenario, kBesideScenario, "none", "", 0, true,
         "which is too big: 4194305 bytes, more than 4 MiB", kMaxBytes + 1},
    };
    for (const Origin& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the library copy, so they are destroyed after it. Windows does not
        // delete a library file that is still loaded.
        support::TempDir files, libDir;
        const std::string lib = libDir.File(LibraryFileName());
        std::filesystem::copy_file(BinDir() + LibraryFileName(), lib,
                                   std::filesystem::copy_options::overwrite_existing);
        if (!c.besideFile.empty()) support::WriteFile(libDir.File("termb-sim.json"), c.besideFile);
        const std::string envPath = files.File("scenario.json");
        // For "-" neither branch runs: nothing is written, yet the variable below still names the
        // path.
        if (c.envFile == "/") {
            std::filesystem::create_directory(std::filesystem::u8path(envPath));
        } else if (!c.envFile.empty() && c.envFile != "-") {
            WriteScenario(envPath, c.envFile, c.size);
        }
        // Must be set before the Termb below is constructed, since that is when the library looks
        // for its scenario.
        support::ScopedEnv env("TERMB_SIM_SCENARIO",
                               c.envFile.empty() ? std::nullopt : std::optional<std::string>(envPath));

        Termb copy(lib);
        // Different addresses for the same function prove a second library with its own state. If
        // they were equal, the rest of the case would test the shared one.
        ASSERT_NE(Sdk().simReset, copy.simReset) << "not a library of its own";
        // find gives 0 only when the source starts with the expected word. What follows it is left
        // open.
        EXPECT_EQ(0u, copy.ScenarioSource().find(c.source)) << copy.ScenarioSource();
        const std::string refusedFile = c.envFile.empty() ? "termb-sim.json" : "scenario.json";
        // Checks both directions: a refused case must name its file in the error, and an accepted
        // one must not.
        EXPECT_EQ(c.refused, copy.LastError().find(refusedFile) != std::string::npos) << copy.LastError();
        EXPECT_NE(std::string::npos, copy.LastError().find(c.why)) << copy.LastError();
        if (c.refused) {
            EXPECT_EQ(-1, copy.InitCommExt()) << "a refused scenario must not pass for a reader";
            EXPECT_EQ(-1, copy.InitComm(1001));
            EXPECT_EQ(0, copy.simPortOpenCount());
            // -1, not the 0 of a reader without a card, so a host does not take a refused scenario
            // for an empty reader.
            EXPECT_EQ(-1, copy.Read_Content(2));
            continue;
        }
        ASSERT_EQ(1, copy.InitCommExt());
        char sam[128];
        EXPECT_EQ(1, copy.GetSAMID(sam));
        EXPECT_EQ(c.samId, sam);
        EXPECT_EQ(1, copy.Read_Content(2));
        EXPECT_EQ(c.cardType, copy.getCardType());
        // sam is used again as a buffer here. The result 1 also means that the path fitted into
        // its 128 bytes, as a cut path gives 0.
        EXPECT_EQ(1, copy.GetTempDir(sam, sizeof sam));
        if (c.cardType == 1) {
            EXPECT_TRUE(ValidIdNumber(Termb::Text(copy.getIDNum)));
            EXPECT_EQ(1, copy.Authenticate()) << "the built-in card lies on the reader";
        }
        copy.CloseComm();
    }
}

using ScenarioText = TermbTest;

TEST_F(ScenarioText, RefusedScenariosLeaveThePreviousInForce) {
    const struct {
        const char* json;
        const char* where;  // in simGetLastError
    } cases[] = {
        {"{", "not valid JSON: line 1, column 2"},
        {"{\n  \"cards\": [}", "not valid JSON: line 2, column 13"},
        {"[]", "scenario"},
        {R"({"cards": [{"type": "1"}]})", "cards[0].type"},
        {R"({"cards": [{"type": 1, "sexCode": "1"}]})", "cards[0].sexCode"},
        // Past 2^63 a number must not wrap round to -1.
        {R"({"cards": [{"type": 18446744073709551615}]})", "cards[0].type"},
        {R"({"cards": [{"type": 1, "sexCode": 18446744073709551615}]})", "cards[0].sexCode"},
        {R"({"cards": [{"type": 1, "nmae": "x"}]})", "cards[0].nmae"},
        {R"({"cards": [{"type": 1, "photo": {"background": "blue"}}]})", "cards[0].photo.background"},
        {R"({"cards": [{"type": 1, "fingerprint": -1}]})", "cards[0].fingerprint"},
        {R"({"cards": [{"type": 1}], "reader": 1})", "reader"},
        {R"({"reader": {"timeline": [{"card": null}]}})", "reader.timeline[0]"},
        {R"({"reader": {"timeline": [{"ms": 0}], "loop": true}})", "reader.loop"},
        {R"({"results": {"ReadCard": 1}})", "results.ReadCard"},
        {R"({"delays": {"Authenticate": -5}})", "delays.Authenticate"},
        {R"({"port": "broken"})", "port"},
        {R"({"reader": {"timeline": [{"ms": 5, "unplugged": 1}]}})", "reader.timeline[0].unplugged"},
        {R"({"cards": [{"type": 1}], "reader": {"timeline": [{"card": 0, "ms": 5, "unplugged": true}]}})",
         "reader.timeline[0]: an unplugged reader shows no card"},
        {R"({"reader": {"timeline": [{"ms": 5}], "startsAtPoll": 0}})", "reader.startsAtPoll"},
        {R"({"reader": {"timeline": [{"ms": 5}], "startsAtPoll": "yes"}})", "reader.startsAtPoll"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(-1, t.simLoadScenario(c.json));
        EXPECT_NE(std::string::npos, t.LastError().find(c.where)) << t.LastError();
        // Open raised the count to 1, and a reset would bring it down to 0.
        EXPECT_EQ(1, t.simPortOpenCount()) << "no reset";
    }
    EXPECT_EQ(-1, t.simLoadScenario(nullptr));
    // 24 characters and 4194304 spaces, 4194328 bytes in all. The card has type 2, so if the text
    // were accepted, the read below would not find type 1.
    const std::string huge = R"({"cards": [{"type": 2}]})" + std::string(kMaxBytes, ' ');
    EXPECT_EQ(-1, t.simLoadScenario(huge.c_str()));
    EXPECT_EQ("the text is too big: " + std::to_string(huge.size()) + " bytes, more than 4 MiB", t.LastError());
    ASSERT_EQ(1, t.Read_Content(2));
    EXPECT_EQ(1, t.getCardType()) << "the previous scenario is still in force";
    EXPECT_EQ("simLoadScenario", t.ScenarioSource());

    Load(R"({"_note": "comments start with an underscore", "cards": []})");
    // A successful load clears the error that the refused ones left behind.
    EXPECT_EQ("", t.LastError());
    Open();
    EXPECT_EQ(0, t.Read_Content(2)) << "no cards: the reader is empty";
}

// The example scenarios beside the tool: each one loads, every ID number
// has its right check digit but the one made wrong on purpose, and the
// expired card's validity has ended.
TEST(ExampleScenarios, LoadAndHoldWhatTheySay) {
    std::time_t now = std::time(nullptr);
    char today[16];
    // Year, month and day at fixed width, so comparing the texts below orders them as dates.
    ASSERT_NE(0u, std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now)));
    std::vector<std::string> seen;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::u8path(support::BinFile("scenarios")))) {
        const std::string name = entry.path().filename().u8string();
        SCOPED_TRACE(name);
        seen.push_back(name);
        const std::string text = support::ReadFile(entry.path().u8string());
        EXPECT_EQ(0, Sdk().simLoadScenario(text.c_str())) << Sdk().LastError();
        // A scenario may leave out its cards, and the loop then has nothing to do. value returns a
        // copy, so the array outlives the parsed document it came from.
        for (const auto& card : nlohmann::json::parse(text).value("cards", nlohmann::json::array())) {
            // Holds in both directions: in wrong-check-digit.json each card's number must fail the
            // check, in the other files each must pass.
            EXPECT_EQ(name != "wrong-check-digit.json", ValidIdNumber(card.value("idNum", ""))) << card["idNum"];
            if (name == "expired-card.json") {
                EXPECT_LT(card.value("expiredDate", ""), std::string(today));
            }
        }
    }
    for (const char* required : {"expired-card.json", "wrong-check-digit.json", "three-cards.json"}) {
        // The folder is listed in no fixed order and may hold further scenarios, so only the
        // presence of these names is checked.
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), required)) << required;
    }
    // The loads above went into the shared library. This one puts a known scenario in place of
    // whichever file came last.
    Sdk().simLoadScenario(ThreeCards().c_str());
}

}  // namespace
}  // namespace termb_test
