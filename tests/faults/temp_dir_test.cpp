// The SDK's temporary folder text, where the photo and fingerprint files are
// looked for: empty, without its trailing separator, longer than its buffer.
// The host's current folder holds a zp.bmp and an FP.DAT of its own, which
// must never be taken for the card's.
#include <filesystem>

#include "fault_fixture.h"

namespace {

namespace fs = std::filesystem;

class TempDirTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        if (HasFatalFailure()) return;
        // The SDK writes both files for the card it reads.
        ASSERT_EQ(api->ReadIdCard(), 0);
        ASSERT_TRUE(fs::exists(fs::u8path(SdkFile("zp.bmp"))));
        ASSERT_TRUE(fs::exists(fs::u8path(SdkFile("FP.DAT"))));
        hostDir = std::make_unique<support::TempDir>();
        for (const char* name : {"zp.bmp", "FP.DAT"}) {
            support::WriteFile(hostDir->path() + support::Stage::Sep() + name, support::ReadFile(SdkFile(name)));
        }
        previousDir = fs::current_path();
        fs::current_path(fs::u8path(hostDir->path()));
        log->Clear();
    }
    void TearDown() override {
        if (!previousDir.empty()) fs::current_path(previousDir);
        FaultTest::TearDown();
    }

    std::unique_ptr<support::TempDir> hostDir;
    fs::path previousDir;
};

TEST_F(TempDirTest, TextsThatNameNoUsableFolder) {
    const std::string withoutSeparator = tempDir.substr(0, tempDir.size() - 1);
    const std::string tooLong = tempDir + std::string(300, 'L');
    struct Case {
        const char* name;
        std::string text;    // GetTempDir's bytes (no NUL added)
        std::string logged;  // the folder part of the paths in the log lines
    };
    const Case cases[] = {
        // Not the current folder: nothing is found.
        {"empty", "", ""},
        {"nul_first", std::string("\0", 1) + tempDir, ""},
        // The name is appended as it stands, which names no file.
        {"no_trailing_separator", withoutSeparator, support::ToAnsi(withoutSeparator)},
        // Cut to the buffer: 127 bytes and the NUL.
        {"longer_than_the_buffer", tooLong, support::ToAnsi(tooLong).substr(0, 127)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("GetTempDir", support::ToAnsi(c.text));
        log->Clear();
        EXPECT_EQ(api->GetIdCardPhoto(), 0);
        int len = 99;
        EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(log->Entries(), (Lines{kPhotoMissingAt + c.logged + "zp.bmp", kFpMissingAt + c.logged + "FP.DAT"}));
    }
}

TEST_F(TempDirTest, TextThatFillsTheBufferWasCut) {
    // A folder whose text (separator included) has `length` bytes, holding
    // both files of the card. Up to 126 bytes the text fits the 128-byte
    // buffer with room to spare; at 127 it fills it, as does any text the
    // SDK had to cut (127 bytes of a longer one, or 128 without a NUL), and
    // then names another folder than the SDK's: the SDK's own may be this
    // one plus "sdk/".
    auto folderOf = [this](std::size_t length) {
        const std::size_t base = support::ToAnsi(tempDir).size();
        std::string dir = tempDir + std::string(length - base - 1, 'p') + support::Stage::Sep();
        fs::create_directories(fs::u8path(dir));
        for (const char* name : {"zp.bmp", "FP.DAT"}) support::WriteFile(dir + name, support::ReadFile(SdkFile(name)));
        return support::ToAnsi(dir);
    };
    const std::string fits = folderOf(126);
    SetText("GetTempDir", fits);
    const int photo = api->GetIdCardPhoto();
    EXPECT_NE(photo, 0);
    if (photo) FreeBitmap(photo);
    int len = 0;
    EXPECT_GT(api->GetIdcardFPData(nullptr, &len), 0);
    EXPECT_EQ(log->Entries(), Lines{});

    const std::string full = folderOf(127);
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"127_bytes", full},
        {"128_bytes_without_nul", full + "s"},
        {"longer", full + "sdk" + support::ToAnsi(support::Stage::Sep())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("GetTempDir", c.text);
        log->Clear();
        EXPECT_EQ(api->GetIdCardPhoto(), 0);
        len = 99;
        EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(log->Entries(), (Lines{kPhotoMissingAt + full + "zp.bmp", kFpMissingAt + full + "FP.DAT"}));
    }
}

TEST_F(TempDirTest, GetTempDirResultIsNotLookedAt) {
    // Its text is what counts: with the right text and any result both files
    // are found.
    for (int result : {0, -1, 2}) {
        SCOPED_TRACE(result);
        SetResult("GetTempDir", result);
        int photo = api->GetIdCardPhoto();
        EXPECT_NE(photo, 0);
        if (photo) FreeBitmap(photo);
        int len = 0;
        EXPECT_GT(api->GetIdcardFPData(nullptr, &len), 0);
    }
    EXPECT_EQ(log->Entries(), Lines{});
}

}  // namespace
