// A host's view of the library: a staged folder with recogn, el and the
// simulated SDK, the SDK's control API and a log file of the test's own.
#ifndef TESTS_SUPPORT_HOST_FIXTURE_H
#define TESTS_SUPPORT_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host_lib.h"
#include "log_capture.h"
#include "photo_handle.h"
#include "os/environment.h"
#include "platform_util.h"
#include "recogn_log_lines.h"
#include "sim_peer.h"
#include "stage.h"

#ifdef _WIN32
#include <windows.h>
#endif

// This run has the SDK in recogn's helper program: asked for
// (RECOGN_SDK_PROCESS), or a staged SDK of the other bitness, which the
// library runs there by itself.
inline bool HelperMode() {
    const std::optional<std::string> mode = os::ReadEnv("RECOGN_SDK_PROCESS");
    return (mode && *mode == "helper") || support::OtherBitnessSdkBin();
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the SDK in recogn's helper, the helper's simulator forwards
        // to this process's, which the test drives; set before its first
        // call, and inherited by the helper.
        if (HelperMode()) peer = std::make_unique<support::SimPeerReader>();
        log = std::make_unique<support::LogCapture>();
        // Loaded before recogn: recogn then gets the same SDK instance, and
        // the simulator's settings made here hold for InitIdCard.
        // In helper mode under Windows the simulator copy that serves the
        // helper's stays loaded for the rest of the process (its threads
        // cannot be stopped as it unloads), so every test there drives that
        // one copy: bin's, not the stage's, which only the helper loads.
        sdk = support::Library(HelperMode() && support::kWindows ? support::BinFile(support::LibraryFileName("termb"))
                                                                 : stage.sdkPath());
        ASSERT_TRUE(sdk.ok()) << sdk.Error();
        sim = std::make_unique<support::SimApi>(sdk);
        ASSERT_TRUE(sim->complete());
        sim->Reset();
        recognLib = support::Library(stage.recognPath());
        ASSERT_TRUE(recognLib.ok()) << recognLib.Error();
        api = std::make_unique<support::RecognApi>(recognLib);
        ASSERT_TRUE(api->complete());
    }

    void TearDown() override {
        if (api) {
            api->StopIdCardDiscern();
            api->DeinitIdCard();
        }
        api.reset();
        recognLib.Unload();
        sim.reset();
        sdk.Unload();
        m_el.Unload();
        peer.reset();
    }

    // Initialises and forgets the log lines and SDK calls of doing so.
    void InitQuietly() {
        ASSERT_EQ(api->InitIdCard(), 0);
        log->Clear();
        sim->ClearCallLog();
    }

    // Empties the SDK's temporary folder of the photo and fingerprint files
    // (a folder or pipe of that name left by an earlier test would keep the
    // SDK from writing them: Wine reuses process ids, so the folder name
    // too) and gives its path, UTF-8 with its trailing separator.
    std::string ClearSdkFiles() {
        const std::string dir = sim->TempDir();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::u8path(dir), ec);
        for (const char* name : {"zp.bmp", "FP.DAT"}) {
            std::filesystem::remove_all(std::filesystem::u8path(dir + name), ec);
        }
        return dir;
    }

    // Overrides in the simulated SDK that must take.
    void SetResult(const char* entry, int value) { ASSERT_EQ(sim->SetResult(entry, value), 0) << entry; }
    void SetText(const char* entry, const std::string& bytes) {
        ASSERT_EQ(sim->SetText(entry, bytes.data(), static_cast<int>(bytes.size())), 0) << entry;
    }

    // Count of log entries equal to line.
    std::size_t Count(const std::string& line) const {
        const std::vector<std::string> entries = log->Entries();
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), line));
    }

    // Size of a bitmap handle from GetIdCardPhoto; false when it is none.
    bool BitmapSize(int bitmap, int& width, int& height) {
        return support::PhotoBitmapSize(ElLib(), bitmap, width, height);
    }
    void FreeBitmap(int bitmap) { support::FreePhotoBitmap(ElLib(), bitmap); }
    // Asks the staged el where its log is, as a program about to read the
    // log does: el then writes out the count of the repeats it is holding.
    void TellFoldedRepeats() {
        auto getLogPath = ElLib().Get<int (*)(char*, int)>("elGetLogPath");
        ASSERT_TRUE(getLogPath);
        EXPECT_GT(getLogPath(nullptr, 0), 0);
    }
    // The el that the staged recogn uses (the same file, so the same module).
    const support::Library& ElLib() {
        if (!m_el.ok()) m_el = support::Library(stage.File(support::LibraryFileName("el")));
        return m_el;
    }

    // These tests check the line each call writes, one a call: el's folding
    // would count a line that repeats the one before (a case of a table
    // that repeats the case before) instead of writing it. Read when the
    // staged el writes its first line; a fixture about the folded stream
    // of detection's polls clears it.
    support::ScopedEnv fold{"EL_LOG_FOLD", "0"};
    std::unique_ptr<support::SimPeerReader> peer;
    support::Stage stage;
    std::unique_ptr<support::LogCapture> log;
    support::Library sdk;
    std::unique_ptr<support::SimApi> sim;
    support::Library recognLib;
    std::unique_ptr<support::RecognApi> api;

private:
    support::Library m_el;
};

// A host that has initialised the library, in a test that begins with no
// photo or fingerprint file from an earlier one in the SDK's temporary
// folder.
class ReadyHostTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        InitQuietly();
        tempDir = ClearSdkFiles();
        ASSERT_FALSE(tempDir.empty());
    }

    // A file in the SDK's temporary folder (UTF-8 path), and the same path
    // as the library logs it.
    std::string SdkFile(const char* name) const { return tempDir + name; }
    std::string LoggedPath(const char* name) const { return support::ToAnsi(SdkFile(name)); }

    std::string tempDir;  // UTF-8, with its trailing separator
};

using Lines = std::vector<std::string>;

#endif
