// Initialisation, de-initialisation and SDK binding, as a host sees them.
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host_fixture.h"

namespace {

using support::Library;
using support::RecognApi;
using support::Stage;
using support::StageOptions;

TEST_F(HostTest, InitDeinitAndInitAgain) {
    ASSERT_EQ(api->InitIdCard(), 0);
    EXPECT_EQ(log->Entries(), Lines{kInitOk});
    if (support::OtherBitnessSdkBin()) {
        // The 32-bit SDK beside the 64-bit library: the library says that it
        // runs it in the 32-bit helper, which the other tables leave out.
        EXPECT_EQ(log->AllEntries(),
                  (Lines{RecognLine("WARN", recogn_log::kSdkOtherBitness, support::ToAnsi(stage.sdkPath())),
                         RecognLine("INFO", recogn_log::kHelperChosen, "32-bit, recogn_helper.exe"), kInitOk}));
    }
    EXPECT_EQ(sim->CallLog(), Lines{"InitCommExt"});
    EXPECT_EQ(sim->PortOpenCount(), 1);

    // A second init is refused silently and the first instance keeps working.
    EXPECT_EQ(api->InitIdCard(), -1);
    EXPECT_EQ(log->Entries(), Lines{kInitOk});
    EXPECT_EQ(api->ReadIdCard(), 0);

    sim->ClearCallLog();
    EXPECT_EQ(api->DeinitIdCard(), 0);
    EXPECT_EQ(sim->CallLog(), Lines{"CloseComm"});
    EXPECT_EQ(sim->PortOpenCount(), 0);
    EXPECT_EQ(api->DeinitIdCard(), -1);

    // Back in the first state: forwarding calls fail, a new init works.
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_EQ(api->InitIdCard(), 0);
    EXPECT_EQ(sim->PortOpenCount(), 1);
}

TEST_F(HostTest, EveryCallBeforeInitFailsSilently) {
    EXPECT_EQ(api->DeinitIdCard(), -1);
    EXPECT_EQ(api->ReadIdCard(), -1);
    char buf[256] = "untouched";
    EXPECT_EQ(api->GetIdCardData(1, buf), -1);
    EXPECT_EQ(api->GetIdCardData(1, nullptr), -1);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(api->DiscernIdCard(nullptr, 0), -1);
    EXPECT_EQ(api->StopIdCardDiscern(), -1);
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    int len = 12345;
    EXPECT_EQ(api->GetIdcardFPData(buf, &len), -1);
    EXPECT_EQ(len, 12345);
    EXPECT_EQ(api->GetIdcardFPData(nullptr, nullptr), -1);
    EXPECT_EQ(log->Entries(), Lines{});
    EXPECT_EQ(sim->CallLog(), Lines{});
}

TEST_F(HostTest, InitCommExtResultDecides) {
    struct Case {
        int result;
        bool ok;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{INT_MAX, true}, Case{-1, false}, Case{INT_MIN, false}}) {
        SCOPED_TRACE(c.result);
        log->Clear();
        sim->SetResult("InitCommExt", c.result);
        if (c.ok) {
            EXPECT_EQ(api->InitIdCard(), 0);
            EXPECT_EQ(log->Entries(), Lines{kInitOk});
            EXPECT_EQ(api->DeinitIdCard(), 0);
        } else {
            EXPECT_EQ(api->InitIdCard(), -1);
            EXPECT_EQ(log->Entries(), Lines{kInitCommFailed});
            EXPECT_EQ(api->ReadIdCard(), -1);
            EXPECT_EQ(api->GetIdCardPhoto(), 0);
            EXPECT_EQ(api->DeinitIdCard(), -1);
        }
    }
}

// Tests that stage their own folder and hold no handle of the SDK, so that
// its unloading shows.
class StagedTest : public ::testing::Test {
protected:
    struct Host {
        explicit Host(const Stage& stage) : lib(stage.recognPath()), api(lib) {}
        Library lib;
        RecognApi api;
    };
};

TEST_F(StagedTest, DeinitUnloadsTheSdk) {
    if (HelperMode()) GTEST_SKIP() << "in helper mode the SDK is never loaded in this process";
    Stage stage;
    support::LogCapture log;
    Host host(stage);
    ASSERT_TRUE(host.api.complete());
    EXPECT_FALSE(support::IsLoaded(stage.sdkPath()));
    ASSERT_EQ(host.api.InitIdCard(), 0);
    EXPECT_TRUE(support::IsLoaded(stage.sdkPath()));
    ASSERT_EQ(host.api.DeinitIdCard(), 0);
    EXPECT_FALSE(support::IsLoaded(stage.sdkPath()));
}

TEST_F(StagedTest, MissingSdkIsFatal) {
    StageOptions options;
    options.withSdk = false;
    Stage stage(options);
    support::LogCapture log;
    Host host(stage);
    EXPECT_EQ(host.api.InitIdCard(), -1);
    std::string sdkPath = support::ToAnsi(stage.sdkPath());
    EXPECT_EQ(log.Entries(), Lines{RecognLine("FATAL", recogn_log::kLoadLibraryFailed, sdkPath)});
    EXPECT_EQ(host.api.ReadIdCard(), -1);
    EXPECT_EQ(host.api.DiscernIdCard(nullptr, 0), -1);
    EXPECT_EQ(host.api.GetIdCardPhoto(), 0);
    EXPECT_EQ(host.api.DeinitIdCard(), -1);
}

TEST_F(StagedTest, FirstMissingEntryPointFailsInit) {
    for (const char* missing : {"InitComm", "Read_Content", "GetTempDir", "getCardType"}) {
        SCOPED_TRACE(missing);
        StageOptions options;
        options.sdkVariant = std::string("no_") + missing;
        Stage stage(options);
        support::LogCapture log;
        Host host(stage);
        EXPECT_EQ(host.api.InitIdCard(), -1);
        std::string member = std::string("m_pFun") + char(std::toupper(missing[0])) + (missing + 1);
        EXPECT_EQ(log.Entries(), Lines{RecognLine("ERROR", recogn_log::kEntryPointMissing, "", " " + member)});
        // The failed init unloaded the SDK again.
        EXPECT_FALSE(support::IsLoaded(stage.sdkPath()));
        EXPECT_EQ(host.api.DeinitIdCard(), -1);
    }
}

TEST_F(StagedTest, FailedInitUnloadsSoTheNextStartsClean) {
    StageOptions options;
    options.scenario = R"({"results": {"InitCommExt": -1}})";
    Stage stage(options);
    support::LogCapture log;
    Host host(stage);
    EXPECT_EQ(host.api.InitIdCard(), -1);
    EXPECT_FALSE(support::IsLoaded(stage.sdkPath()));

    // The SDK reads its scenario afresh when loaded again.
    support::WriteFile(stage.File("termb-sim.json"), "{}");
    EXPECT_EQ(host.api.InitIdCard(), 0);
    EXPECT_EQ(log.Entries(), (Lines{kInitCommFailed, kInitOk}));
    EXPECT_EQ(host.api.DeinitIdCard(), 0);
}

TEST_F(StagedTest, SdkComesFromTheLibrarysOwnFolder) {
    // The current folder holds an SDK, the library's own folder none.
    StageOptions without;
    without.withSdk = false;
    Stage bare(without);
    Stage other;
    support::LogCapture log;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::u8path(other.dir()));
    {
        Host host(bare);
        EXPECT_EQ(host.api.InitIdCard(), -1);
        EXPECT_EQ(log.Matching("load library  failed").size(), 1u);
    }
    // And the other way round: found beside the library wherever the host runs.
    {
        Host host(other);
        EXPECT_EQ(host.api.InitIdCard(), 0);
        // (In helper mode the helper beside the library loads it.)
        if (!HelperMode()) {
            EXPECT_TRUE(support::IsLoaded(other.sdkPath()));
        }
        EXPECT_EQ(host.api.DeinitIdCard(), 0);
    }
    std::filesystem::current_path(before);
}

TEST_F(StagedTest, LibraryNameWithGbkTrailByteBackslash) {
    // 乗 is 81 5C in GBK: its trail byte is a backslash, which a byte-wise
    // search would take for the separator.
    for (const char* name : {"\xE4\xB9\x97.dll", "x\xE4\xB9\x97y.dll"}) {
        StageOptions options;
        options.recognName = name;
        options.subdir = "\xE4\xB9\x97";  // and a folder named so, too
        Stage stage(options);
        support::LogCapture log;
        Host host(stage);
        ASSERT_TRUE(host.api.complete()) << stage.recognPath();
        EXPECT_EQ(host.api.InitIdCard(), 0) << support::ToAnsi(stage.recognPath());
        EXPECT_EQ(log.Entries(), Lines{kInitOk});
        EXPECT_EQ(host.api.DeinitIdCard(), 0);
    }
}

// The longest path the system takes, NUL included: Windows' MAX_PATH; on
// Linux PATH_MAX, so a library installed deep (past 260 bytes) still loads.
constexpr std::size_t kPathLimit = support::kWindows ? 260 : PATH_MAX;

TEST_F(StagedTest, InstallPathsUpToTheSystemsLimit) {
    // The library's own path fits, the SDK's beside it not. (On Linux no
    // file lies past the system's limit: only the longest path is tried.)
    const std::string shortName = support::kWindows ? "r.dll" : "r.so";
    const std::size_t sdkNameLength = support::LibraryFileName("termb").size();
    for (std::size_t extra : support::kWindows ? std::vector<std::size_t>{0, 1, 3} : std::vector<std::size_t>{}) {
        StageOptions options;
        options.recognName = shortName;
        options.dirLength = kPathLimit - 1 - sdkNameLength + extra;  // dir + sep + name + NUL = limit + extra
        SCOPED_TRACE(options.dirLength);
        Stage stage(options);
        support::LogCapture log;
        Host host(stage);
        ASSERT_TRUE(host.api.complete());
        EXPECT_EQ(host.api.InitIdCard(), -1);
        EXPECT_EQ(log.Entries(), Lines{RecognLine("ERROR", recogn_log::kSdkPathTooLong)});
    }
    // One byte shorter, and it loads. On Linux so do folders of 260 bytes and
    // more, up to one whose simulated SDK can still look beside itself for
    // its scenario file (the longer name), as it does before opening the port.
    // In helper mode the helper's path beside the library must fit too, and
    // its name is the longer.
    const std::size_t besideLength =
        HelperMode() ? std::max(sdkNameLength, support::Stage::StagedHelperFileName().size()) : sdkNameLength;
    std::vector<std::size_t> lengths{support::kWindows ? kPathLimit - 2 - besideLength
                                                       : kPathLimit - 2 - std::strlen("termb-sim.json")};
    if (!support::kWindows) lengths.push_back(260);
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        StageOptions options;
        options.recognName = shortName;
        options.dirLength = length;
        Stage stage(options);
        support::LogCapture log;
        Host host(stage);
        EXPECT_EQ(host.api.InitIdCard(), 0);
        EXPECT_EQ(host.api.ReadIdCard(), 0);
        EXPECT_EQ(host.api.DeinitIdCard(), 0);
    }
}

}  // namespace
