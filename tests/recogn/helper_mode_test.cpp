// The SDK in the helper program: chosen by the setting, the same card as in
// the library's own process, and every fault of the helper (missing, dead,
// silent, answering garbage) a -1 with one line, never a crash or a hang.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "callback_recorder.h"
#include "helper_protocol.h"
#include "host_fixture.h"
#include "os/process.h"
#include "os/process_usage.h"
#include "os/text.h"

namespace {

using namespace std::chrono_literals;
namespace rl = recogn_log;

// The test-only helper that answers as told (garbage, silence, too many bytes).
const char* const kFakeHelper = support::kWindows ? "recogn_fake_helper.exe" : "recogn_fake_helper";

class HelperModeTest : public ::testing::Test {
protected:
    void SetUp() override { CallbackRecorder::Instance().Reset(); }
    void TearDown() override {
        if (api) {
            api->StopIdCardDiscern();
            api->DeinitIdCard();
        }
        api.reset();
        recognLib.Unload();
        m_el.Unload();
        stage.reset();
        CallbackRecorder::Instance().Reset();
    }

    // Stages recogn (with the helper unless options say otherwise) and
    // loads it; no SDK is loaded in this process.
    void Load(const support::StageOptions& options = {}) {
        stage = std::make_unique<support::Stage>(options);
        recognLib = support::Library(stage->recognPath());
        ASSERT_TRUE(recognLib.ok()) << recognLib.Error();
        api = std::make_unique<support::RecognApi>(recognLib);
        ASSERT_TRUE(api->complete());
    }

    bool SdkInThisProcess() const { return support::IsLoaded(stage->sdkPath()); }

    std::size_t Count(const std::string& line) const {
        const Lines entries = log.Entries();
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), line));
    }
    int IndexOf(const std::string& line) const {
        const Lines entries = log.Entries();
        const auto at = std::find(entries.begin(), entries.end(), line);
        return at == entries.end() ? -1 : static_cast<int>(at - entries.begin());
    }

    // Every field of both tables, the photo's size and the fingerprint
    // bytes of the card read last.
    std::vector<std::string> WholeCard() {
        std::vector<std::string> card;
        for (int i = 1; i <= 18; ++i) card.push_back(api->Field(i));
        const int bitmap = api->GetIdCardPhoto();
        int width = 0, height = 0;
        if (bitmap && BitmapSize(bitmap, width, height)) {
            card.push_back(std::to_string(width) + "x" + std::to_string(height));
            FreeBitmap(bitmap);
        } else {
            card.push_back("no photo");
        }
        int len = 0;
        const int size = api->GetIdcardFPData(nullptr, &len);
        std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0) {
            EXPECT_EQ(api->GetIdcardFPData(bytes.data(), &len), size);
        }
        card.push_back(std::to_string(size) + ":" + bytes);
        return card;
    }

    bool BitmapSize(int bitmap, int& width, int& height) {
        return support::PhotoBitmapSize(ElLib(), bitmap, width, height);
    }
    void FreeBitmap(int bitmap) { support::FreePhotoBitmap(ElLib(), bitmap); }
    const support::Library& ElLib() {
        if (!m_el.ok()) m_el = support::Library(stage->File(support::LibraryFileName("el")));
        return m_el;
    }

    support::ScopedEnv fold{"EL_LOG_FOLD", "0"};
    support::ScopedEnv mode{"RECOGN_SDK_PROCESS", "helper"};
    support::ScopedEnv fake{"RECOGN_FAKE_HELPER"};
    support::LogCapture log;
    std::unique_ptr<support::Stage> stage;
    support::Library recognLib;
    std::unique_ptr<support::RecognApi> api;

private:
    support::Library m_el;
};

TEST_F(HelperModeTest, TheSameCardAsInTheLibrarysOwnProcess) {
    Load();
    mode.Set("in-process");
    ASSERT_EQ(api->InitIdCard(), 0);
    ASSERT_TRUE(SdkInThisProcess());
    ASSERT_EQ(api->ReadIdCard(), 0);
    const std::vector<std::string> inProcess = WholeCard();
    ASSERT_EQ(api->DeinitIdCard(), 0);

    mode.Set("helper");
    ASSERT_EQ(api->InitIdCard(), 0);
    EXPECT_FALSE(SdkInThisProcess());
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(WholeCard(), inProcess);
    EXPECT_NE(inProcess[18], "no photo");
    // The same card lying there: the read after it is refused, as in-process.
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_EQ(api->Field(RECOGN_A_NAME), inProcess[0]);
    EXPECT_EQ(api->DeinitIdCard(), 0);
    EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty()) << "the helper was not reaped";
}

TEST_F(HelperModeTest, ModeFromTheSettingFileAndTheEnvironment) {
    const struct {
        const char* env;   // null: unset
        const char* file;  // null: no recogn.ini
        bool helper;
        bool warned;
    } cases[] = {
        {nullptr, nullptr, false, false},
        {nullptr, "sdk_process=helper\n", true, false},
        {nullptr, "# where the SDK runs\r\n  sdk_process = helper  \r\nother=1\r\n", true, false},
        {nullptr, "sdk_process=helper\nsdk_process=in-process\n", false, false},
        {nullptr, "#sdk_process=helper\n", false, false},
        {"in-process", "sdk_process=helper\n", false, false},
        {"helper", "sdk_process=in-process\n", true, false},
        {nullptr, "sdk_process=sideways\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.env ? c.env : "(unset)") + " / " + (c.file ? c.file : "(no file)"));
        mode.Set(c.env ? std::optional<std::string>(c.env) : std::nullopt);
        Load();
        if (c.file) support::WriteFile(stage->File("recogn.ini"), c.file);
        log.Clear();
        ASSERT_EQ(api->InitIdCard(), 0);
        EXPECT_EQ(SdkInThisProcess(), !c.helper);
        EXPECT_EQ(os::ChildProcesses(support::Stage::HelperFileName()).size(), c.helper ? 1u : 0u);
        EXPECT_EQ(Count(RecognLine("WARN", rl::kUnknownSdkProcess, "sideways")), c.warned ? 1u : 0u);
        EXPECT_EQ(api->DeinitIdCard(), 0);
        TearDown();
    }
}

TEST_F(HelperModeTest, InitFailsWithOneLineSayingWhich) {
    const struct {
        const char* what;
        bool withHelper;
        const char* fakeMode;
        std::string line;  // "" for the missing helper's, which names its path
    } cases[] = {
        {"helper missing", false, nullptr, ""},
        {"helper ends at once", true, "exit-at-start",
         RecognLine("ERROR", rl::kHelperInitFault, "the helper has ended")},
        // The real helper's engine writes why (tests of Init in helper mode).
        {"helper's init fails", true, "init-fails", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::StageOptions options;
        options.withHelper = c.withHelper;
        if (c.fakeMode) options.helperFrom = kFakeHelper;
        fake.Set(c.fakeMode ? std::optional<std::string>(c.fakeMode) : std::nullopt);
        Load(options);
        log.Clear();
        EXPECT_EQ(api->InitIdCard(), -1);
        const std::string line =
            c.line.empty() ? RecognLine("ERROR", rl::kHelperMissing, support::ToAnsi(stage->helperPath())) : c.line;
        EXPECT_EQ(log.Entries(), line == "none" ? Lines{} : Lines{line});
        EXPECT_EQ(api->ReadIdCard(), -1);
        EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty());
        TearDown();
    }
}

// An SDK file the system refuses as one for another machine or bitness
// (Linux: an ELF file of the other class; Windows: error 193, which any file
// that is no DLL of this bitness gives) is left to the helper, even in the
// default mode. Here the helper cannot load it either, and says so.
TEST_F(HelperModeTest, AnSdkOfAnotherBitnessGoesToTheHelper) {
    mode.Clear();
    support::StageOptions options;
    options.withSdk = false;
    Load(options);
    std::string other = "not a library of this bitness";
    if (!support::kWindows) {
        other.assign(64, '\0');
        other.replace(0, 6, "\x7F" "ELF\x01\x01");  // ELFCLASS32, little-endian
    }
    support::WriteFile(stage->sdkPath(), other);
    log.Clear();
    EXPECT_EQ(api->InitIdCard(), -1);
    const std::string path = support::ToAnsi(stage->sdkPath());
    EXPECT_EQ(log.Entries(), (Lines{RecognLine("WARN", rl::kSdkOtherBitness, path),
                                    RecognLine("FATAL", rl::kLoadLibraryFailed, path)}));
    EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty());
}

// A helper that fails at a read: -1 with one line, the helper gone, every
// later call refused at once until Deinit, and the next Init a new helper.
TEST_F(HelperModeTest, AFaultyHelperIsEndedAndRefusedUntilDeinit) {
    const struct {
        const char* fakeMode;
        std::string detail;
    } cases[] = {
        {"garbage", "malformed answer"},
        {"exit-on-read", "the helper has ended"},
        {"oversize", "pipe failed: a frame of 4294967295 bytes is over the limit of " +
                         std::to_string(recogn_helper::kMaxAnswerBytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fakeMode);
        support::StageOptions options;
        options.helperFrom = kFakeHelper;
        fake.Set(c.fakeMode);
        Load(options);
        const std::string fault = RecognLine("ERROR", rl::kHelperReadFault, c.detail);
        for (int round = 1; round <= 2; ++round) {
            ASSERT_EQ(api->InitIdCard(), 0);
            log.Clear();
            EXPECT_EQ(api->ReadIdCard(), -1);
            EXPECT_EQ(log.Entries(), Lines{fault});
            EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty()) << "not reaped";
            EXPECT_EQ(api->ReadIdCard(), -1);
            EXPECT_EQ(api->GetIdCardData(RECOGN_A_NAME, nullptr), -1);
            EXPECT_EQ(api->GetIdCardPhoto(), 0);
            int len = 0;
            EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
            EXPECT_EQ(len, -1);
            EXPECT_EQ(log.Entries(), Lines{fault}) << "later calls log nothing";
            EXPECT_EQ(api->DeinitIdCard(), 0);
        }
        TearDown();
    }
}

TEST_F(HelperModeTest, ASilentHelperTimesOut) {
    support::StageOptions options;
    options.helperFrom = kFakeHelper;
    fake.Set("silent-on-read");
    Load(options);
    ASSERT_EQ(api->InitIdCard(), 0);
    log.Clear();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(api->ReadIdCard(), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(log.Entries(), Lines{RecognLine("ERROR", rl::kHelperReadFault, "no answer within 10 s")});
    EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty());
}

// The host copies no more than it was told, whatever the helper says.
TEST_F(HelperModeTest, FingerprintBytesBeyondTheSizeToldAreRefused) {
    support::StageOptions options;
    options.helperFrom = kFakeHelper;
    fake.Set("fingerprint-overrun");
    Load(options);
    ASSERT_EQ(api->InitIdCard(), 0);
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->Field(RECOGN_A_NAME), "fake");
    int len = 0;
    ASSERT_EQ(api->GetIdcardFPData(nullptr, &len), 4);
    log.Clear();
    char buffer[12] = "-----------";
    EXPECT_EQ(api->GetIdcardFPData(buffer, &len), -1);
    EXPECT_EQ(len, -1);
    EXPECT_EQ(std::string(buffer), "-----------");
    EXPECT_EQ(log.Entries(),
              Lines{RecognLine("ERROR", rl::kHelperFingerprintFault, "more fingerprint bytes than the size reported")});
}

// The real helper killed in the middle of a poll: no callback, detection
// goes on polling (refused at once) and stops at once.
TEST_F(HelperModeTest, HelperKilledDuringADetectionRead) {
    support::StageOptions options;
    options.scenario = R"({"delays": {"Read_Content": 3000}})";
    Load(options);
    ASSERT_EQ(api->InitIdCard(), 0);
    const std::vector<unsigned long> helpers = os::ChildProcesses(support::Stage::HelperFileName());
    ASSERT_EQ(helpers.size(), 1u);
    log.Clear();
    ASSERT_EQ(api->DiscernIdCard(&CallbackRecorder::Callback, 5), 0);
    std::this_thread::sleep_for(500ms);  // inside the first poll's Read_Content
    ASSERT_TRUE(os::KillProcess(helpers[0]));
    // The fault is seen at once, not after the read's 3 s.
    for (int i = 0; i < 100 && Count(RecognLine("ERROR", rl::kHelperReadFault, "the helper has ended")) == 0; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(Count(RecognLine("ERROR", rl::kHelperReadFault, "the helper has ended")), 1u);
    std::this_thread::sleep_for(600ms);  // a poll more
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_TRUE(CallbackRecorder::Instance().Events().empty());
    EXPECT_TRUE(os::ChildProcesses(support::Stage::HelperFileName()).empty());
    EXPECT_EQ(api->DeinitIdCard(), 0);
}

// Detection through the helper: the card in the record before the
// callback, queries from inside it, stop refused there, and the helper's
// line of the read written before the library's line of the card.
TEST_F(HelperModeTest, DetectionCallsBackWithTheCardInPlace) {
    Load();
    ASSERT_EQ(api->InitIdCard(), 0);
    std::string inside;
    int stopInside = 0;
    CallbackRecorder::Instance().SetAction([&] {
        inside = api->Field(RECOGN_A_NAME);
        stopInside = api->StopIdCardDiscern();
    });
    log.Clear();
    ASSERT_EQ(api->DiscernIdCard(&CallbackRecorder::Callback, 7), 0);
    ASSERT_TRUE(CallbackRecorder::Instance().WaitFor(1));
    EXPECT_EQ(api->StopIdCardDiscern(), 0);
    EXPECT_EQ(CallbackRecorder::Instance().Events(), (std::vector<CallbackRecorder::Event>{{1, 7}}));
    EXPECT_FALSE(inside.empty());
    EXPECT_NE(inside, "<-1>");
    EXPECT_EQ(stopInside, -1);
    const int read = IndexOf(kReadOk), detected = IndexOf(kDetected);
    EXPECT_GE(read, 0);
    EXPECT_LT(read, detected);
}

TEST_F(HelperModeTest, AFolderWithSpacesAndChineseInItsName) {
    support::StageOptions options;
    options.subdir = "reader folder \xE8\xAF\xBB\xE5\x8D\xA1";  // 读卡
    Load(options);
    ASSERT_EQ(api->InitIdCard(), 0);
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_NE(api->Field(RECOGN_A_NAME), "<-1>");
    const std::vector<std::string> card = WholeCard();
    EXPECT_NE(card[18], "no photo");
}

// An installed system keeps the helper in the recogn/ subfolder of the
// library's folder, where no SDK lies: it runs the SDK beside the library.
TEST_F(HelperModeTest, AHelperInTheRecognSubfolderRunsTheSdkBesideTheLibrary) {
    support::StageOptions options;
    options.withHelper = false;
    Load(options);
    const std::filesystem::path subfolder = std::filesystem::u8path(stage->dir()) / "recogn";
    std::filesystem::create_directory(subfolder);
    std::filesystem::copy_file(std::filesystem::u8path(support::BinFile(support::Stage::HelperFileName())),
                               subfolder / support::Stage::HelperFileName());
    ASSERT_EQ(api->InitIdCard(), 0) << ::testing::PrintToString(log.Entries());
    EXPECT_FALSE(SdkInThisProcess());
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_NE(api->Field(RECOGN_A_NAME), "<-1>");
    EXPECT_EQ(api->DeinitIdCard(), 0);
}

// A host that loads the library by a relative name still has the helper
// started by full path, from the library's folder.
TEST_F(HelperModeTest, ALibraryLoadedByARelativeName) {
    stage = std::make_unique<support::Stage>();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::u8path(stage->dir()));
    recognLib = support::Library(std::string(".") + support::Stage::Sep() + support::LibraryFileName("recogn"));
    std::filesystem::current_path(before);
    ASSERT_TRUE(recognLib.ok()) << recognLib.Error();
    api = std::make_unique<support::RecognApi>(recognLib);
    ASSERT_TRUE(api->complete());
    log.Clear();
    EXPECT_EQ(api->InitIdCard(), 0) << ::testing::PrintToString(log.Entries());
    EXPECT_EQ(api->ReadIdCard(), 0);
}

// The helper's own ends: its input closed (the library gone), a malformed
// or oversized request. Each ends it; a refused request with its line.
TEST_F(HelperModeTest, TheHelperEndsWhenTheLibraryGoesOrTalksNonsense) {
    Load();
    const struct {
        const char* what;
        bool init;
        std::string frame;  // "" closes the input instead
        bool logged;
    } cases[] = {
        {"input closed at once", false, "", false},
        {"input closed after Init", true, "", false},
        {"unknown call", true, std::string("\x01\x00\x00\x00\x09", 5), true},
        {"Init of another version", false, std::string("\x05\x00\x00\x00\x01\x63\x00\x00\x00", 9), true},
        {"request over the limit", true, std::string("\x00\x10\x00\x00", 4), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os::ProcessOptions options;
        options.program = stage->helperPath();
        std::string why;
        std::optional<os::Process> helper = os::Process::Start(options, why);
        ASSERT_TRUE(helper) << why;
        if (c.init) {
            ASSERT_TRUE(helper->WriteFrame(recogn_helper::EncodeRequest(recogn_helper::Call::Init), 10s).Ok());
            std::string answer;
            ASSERT_TRUE(helper->ReadFrame(answer, recogn_helper::kMaxAnswerBytes, 10s).Ok());
        }
        log.Clear();
        if (c.frame.empty()) {
            helper->CloseInput();
        } else {
            ASSERT_TRUE(helper->Write(c.frame.data(), c.frame.size(), 10s).Ok());
        }
        const std::optional<int> status = helper->Wait(10s);
        ASSERT_TRUE(status) << "the helper did not end";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(Count(RecognLine("ERROR", rl::kHelperBadRequest)), c.logged ? 1u : 0u);
    }
}

}  // namespace
