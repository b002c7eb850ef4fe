// The photo and fingerprint files left by the SDK, through the exports.
#include <chrono>
#include <filesystem>
#include <future>

#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using FilesTest = ReadyHostTest;

TEST_F(FilesTest, PhotoMissing) {
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    EXPECT_EQ(log->Entries(), Lines{kPhotoMissingAt + LoggedPath("zp.bmp")});
}

TEST_F(FilesTest, PhotoThatDoesNotDecode) {
    // The last sample is four bytes, cut off long before a whole bitmap header. Its length is
    // given because the literal would otherwise end at its NUL.
    for (const std::string& bytes : {std::string("not a picture"), std::string(), std::string("BM\x36\x00", 4)}) {
        support::WriteFile(tempDir + "zp.bmp", bytes);
        log->Clear();
        EXPECT_EQ(api->GetIdCardPhoto(), 0);
        EXPECT_EQ(log->Entries(), Lines{kPhotoLoadFailedAt + LoggedPath("zp.bmp")});
    }
}

TEST_F(FilesTest, PhotoOfTheCardRead) {
    ASSERT_EQ(api->ReadIdCard(), 0);
    for (int i = 0; i < 3; ++i) {  // each call makes a bitmap of its own
        int bitmap = api->GetIdCardPhoto();
        ASSERT_NE(bitmap, 0);
        int width = 0, height = 0;
        ASSERT_TRUE(BitmapSize(bitmap, width, height));
        EXPECT_EQ(width, 102);
        EXPECT_EQ(height, 126);
        FreeBitmap(bitmap);
    }
    EXPECT_EQ(log->Matching("ERROR").size(), 0u);
}

TEST_F(FilesTest, FingerprintSizeAndBytes) {
    std::string bytes(512, '\0');
    // Since 7 is odd, this runs through all 256 byte values. Zero comes at i = 219 (1536 = 6 *
    // 256), so a copy that stopped at a NUL would lose the rest.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    support::WriteFile(tempDir + "FP.DAT", bytes);

    std::vector<char> buf(600, '\x55');
    int len = 0;
    EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), 512);
    EXPECT_EQ(len, 512);
    len = 0;
    // len goes in as 0 and 512 bytes still come out, so it does not limit the copy. The buffer
    // must be as large as the size query told.
    EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), 512);
    EXPECT_EQ(len, 512);
    EXPECT_EQ(std::string(buf.data(), 512), bytes);
    EXPECT_EQ(buf[512], '\x55');

    // An empty file is a success of 0 bytes, not the -1 of a missing one. Nothing is logged, and
    // buf[0] keeps the 3 copied before.
    support::WriteFile(tempDir + "FP.DAT", "");
    EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(buf[0], bytes[0]);
    EXPECT_EQ(log->Entries(), Lines{});
}

TEST_F(FilesTest, FingerprintOfTheCardRead) {
    ASSERT_EQ(api->ReadIdCard(), 0);
    int len = 0;
    int size = api->GetIdcardFPData(nullptr, &len);
    ASSERT_GT(size, 0);
    std::vector<char> buf(static_cast<std::size_t>(size));
    EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), size);
    EXPECT_EQ(std::string(buf.begin(), buf.end()), support::ReadFile(tempDir + "FP.DAT"));
}

TEST_F(FilesTest, FingerprintMissing) {
    int len = 99;
    EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
    EXPECT_EQ(len, -1);
    EXPECT_EQ(log->Entries(), Lines{kFpMissingAt + LoggedPath("FP.DAT")});
    // A null length pointer has nowhere to report to.
    EXPECT_EQ(api->GetIdcardFPData(nullptr, nullptr), -1);
    char buf[4];
    EXPECT_EQ(api->GetIdcardFPData(buf, nullptr), -1);
}

TEST_F(FilesTest, FingerprintThatCannotBeOpenedLeavesTheLockFree) {
    // A folder under the file's name exists but cannot be opened as a file, so the open fails
    // instead of the search.
    fs::create_directories(fs::u8path(tempDir + "FP.DAT"));
    int len = 99;
    char buf[16];
    EXPECT_EQ(api->GetIdcardFPData(buf, &len), -1);
    EXPECT_EQ(len, -1);
    EXPECT_EQ(log->Entries(), Lines{kFpOpenFailedAt + LoggedPath("FP.DAT")});

    // Asked from a second thread with a time limit, so that a lock still held shows as a timeout.
    auto other = std::async(std::launch::async, [this] { return api->GetIdCardData(1, nullptr); });
    ASSERT_EQ(other.wait_for(5s), std::future_status::ready) << "the reader lock was left taken";
    EXPECT_EQ(other.get(), -1);
    fs::remove_all(fs::u8path(tempDir + "FP.DAT"));
}

TEST_F(FilesTest, TemporaryFolderThatDoesNotExist) {
    // The longest text the SDK can give (127 bytes), naming no folder.
    std::string dir = tempDir + std::string(126 - tempDir.size(), 'x') + support::Stage::Sep();
    // With a tempDir of 40 bytes, 86 x and the separator follow. A tempDir over 126 bytes would
    // make the subtraction wrap round.
    ASSERT_EQ(sim->SetText("GetTempDir", dir.data(), static_cast<int>(dir.size())), 0);
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    int len = 0;
    EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
    EXPECT_EQ(log->Entries(), (Lines{kPhotoMissingAt + dir + "zp.bmp", kFpMissingAt + dir + "FP.DAT"}));
    // 128 bytes with no NUL: the text ends inside the buffer, never past it.
    std::string full(128, 'y');
    ASSERT_EQ(sim->SetText("GetTempDir", full.data(), 128), 0);
    log->Clear();
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    // The last y gives way to the closing NUL. The file name follows directly, as no separator is
    // added to the SDK's text.
    EXPECT_EQ(log->Entries(), Lines{kPhotoMissingAt + full.substr(0, 127) + "zp.bmp"});
}

}  // namespace
