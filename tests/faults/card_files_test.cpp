// Hostile files in the SDK's temporary folder: photos that are corrupt,
// truncated, of enormous dimensions or size, or no file at all; fingerprint files of
// tens of megabytes, past 2 GiB, or that would block a reader.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "fault_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A 24-bit BMP header claiming width x height, followed by pixelBytes zeros.
std::string Bmp(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    std::string out = "BM";
    PutLe(out, static_cast<std::uint32_t>(54 + pixelBytes), 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<std::uint32_t>(width), 4);
    PutLe(out, static_cast<std::uint32_t>(height), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    return out + std::string(pixelBytes, '\0');
}

// A file of `size` bytes that takes no disk space: one byte at its end.
void SparseFile(const std::string& path, std::uint64_t size) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\x01');
    ASSERT_TRUE(out.good()) << path;
}

class CardFilesTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(api->ReadIdCard(), 0);
        photo = support::ReadFile(SdkFile("zp.bmp"));
        ASSERT_GT(photo.size(), 1000u);
        Remove("zp.bmp");
        Remove("FP.DAT");
        log->Clear();
    }
    void TearDown() override {
        // The SDK cannot write over a folder or pipe: leave none behind.
        Remove("zp.bmp");
        Remove("FP.DAT");
        FaultTest::TearDown();
    }
    void Remove(const char* name) {
        std::error_code ec;
        fs::remove_all(fs::u8path(SdkFile(name)), ec);
    }
    std::string LoadFailed() const { return kPhotoLoadFailedAt + LoggedPath("zp.bmp"); }
    std::string FpOpenFailed() const { return kFpOpenFailedAt + LoggedPath("FP.DAT"); }

    std::string photo;  // the SDK's own zp.bmp of the built-in card
};

TEST_F(CardFilesTest, PhotosThatDoNotDecode) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& good)> bytes;
    };
    const Case cases[] = {
        {"truncated_to_half", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        {"header_only", [](const std::string& good) { return good.substr(0, 54); }},
        {"last_pixel_cut", [](const std::string& good) { return good.substr(0, good.size() - 3); }},
        {"pixels_scrambled_header",
         [](const std::string& good) { return "BM" + std::string(52, '\xFF') + good.substr(54); }},
        {"garbage_one_mib",
         [](const std::string&) {
             std::string s(1 << 20, '\0');
             for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 2654435761u) >> 13);
             return s;
         }},
        // Dimensions: over the limits, at the pixel limit with no pixels,
        // negative, zero.
        {"side_over_4096", [](const std::string&) { return Bmp(4097, 1, 4100 * 3); }},
        {"4096_square_without_data", [](const std::string&) { return Bmp(4096, 4096, 64); }},
        {"file_over_4_mib", [](const std::string&) { return Bmp(1024, 1366, 1024 * 3 * 1366); }},
        {"width_negative", [](const std::string&) { return Bmp(-102, 126, 102 * 126 * 3); }},
        {"width_int_min", [](const std::string&) { return Bmp(INT32_MIN, 126, 64); }},
        {"height_int_min", [](const std::string&) { return Bmp(102, INT32_MIN, 64); }},
        {"height_zero", [](const std::string&) { return Bmp(102, 0, 64); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::WriteFile(SdkFile("zp.bmp"), c.bytes(photo));
        log->Clear();
        EXPECT_EQ(api->GetIdCardPhoto(), 0);
        EXPECT_EQ(log->Entries(), Lines{LoadFailed()});
    }
}

// Refused by its size before a byte of it is read or memory is taken for
// it, so a field query on another thread does not wait behind it.
TEST_F(CardFilesTest, PhotoOfOneGibibyteIsRefusedAtOnce) {
    support::WriteFile(SdkFile("zp.bmp"), Bmp(4096, 4096, 0));
    fs::resize_file(fs::u8path(SdkFile("zp.bmp")), std::uintmax_t{1} << 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(log->Entries(), Lines{LoadFailed()});
}

TEST_F(CardFilesTest, PhotoThatIsAFolder) {
    fs::create_directories(fs::u8path(SdkFile("zp.bmp")));
    EXPECT_EQ(api->GetIdCardPhoto(), 0);
    EXPECT_EQ(log->Entries(), Lines{LoadFailed()});
}

TEST_F(CardFilesTest, FingerprintOfFortyMegabytes) {
    const std::size_t size = 40u << 20;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i ^ (i >> 11));
    support::WriteFile(SdkFile("FP.DAT"), bytes);
    int len = 0;
    ASSERT_EQ(api->GetIdcardFPData(nullptr, &len), static_cast<int>(size));
    EXPECT_EQ(len, static_cast<int>(size));
    std::string copy(size + 1, '\x5A');
    len = 0;
    EXPECT_EQ(api->GetIdcardFPData(&copy[0], &len), static_cast<int>(size));
    EXPECT_EQ(len, static_cast<int>(size));
    EXPECT_EQ(copy.back(), '\x5A') << "written past the size";
    copy.pop_back();
    EXPECT_TRUE(copy == bytes);
    EXPECT_EQ(log->Entries(), Lines{});
}

TEST_F(CardFilesTest, FingerprintPastTwoGibibytesIsRefused) {
    // Its size does not fit the int the host is told; a size that wraps
    // round to a small number must not pass for the real one.
    for (std::uint64_t size : {(2ull << 30) + 16, (4ull << 30) + 16}) {
        SCOPED_TRACE(size);
        SparseFile(SdkFile("FP.DAT"), size);
        log->Clear();
        char buf[64];
        int len = 0;
        EXPECT_EQ(api->GetIdcardFPData(nullptr, &len), -1);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(api->GetIdcardFPData(buf, &len), -1);
        EXPECT_EQ(len, -1);
        EXPECT_EQ(log->Entries(), (Lines{FpOpenFailed(), FpOpenFailed()}));
        Remove("FP.DAT");
    }
}

#ifndef _WIN32
// A named pipe blocks whoever opens it for reading until a writer comes; a
// device never ends. Neither is a file the SDK wrote: both are refused at
// once, and the lock is free afterwards. (The device was last written long
// before the card was read, which is enough to refuse it.)
TEST_F(CardFilesTest, PipesAndDevicesAreRefusedWithoutBlocking) {
    struct Case {
        const char* name;
        bool pipe;  // else a link to /dev/zero
        Lines lines;
    };
    const Case cases[] = {
        {"pipe", true, {LoadFailed(), FpOpenFailed()}},
        {"device", false, {kPhotoOlderAt + LoggedPath("zp.bmp"), kFpOlderAt + LoggedPath("FP.DAT")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"zp.bmp", "FP.DAT"}) {
            std::string path = SdkFile(file);
            if (c.pipe) {
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            } else {
                ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
            }
        }
        // Opening the pipe's other end lets a blocked reader go on.
        auto release = [this] {
            for (const char* file : {"zp.bmp", "FP.DAT"}) {
                int fd = open(SdkFile(file).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) close(fd);
            }
        };
        log->Clear();
        EXPECT_EQ(WithDeadline([this] { return api->GetIdCardPhoto(); }, 3s, release), 0);
        EXPECT_EQ(WithDeadline(
                      [this] {
                          int len = 0;
                          return api->GetIdcardFPData(nullptr, &len);
                      },
                      3s, release),
                  -1);
        EXPECT_EQ(log->Entries(), c.lines);
        EXPECT_EQ(WithDeadline([this] { return api->GetIdCardData(8, nullptr); }, 3s), 19);
        Remove("zp.bmp");
        Remove("FP.DAT");
    }
}
#endif

TEST_F(CardFilesTest, FingerprintThatChangesBetweenQueryAndCopy) {
    // The host's buffer holds what the size query said; the copy writes no
    // more, and says how much it did write.
    struct Case {
        const char* name;
        std::size_t queried, copied;
        int result;
    };
    const Case cases[] = {
        {"grown", 1024, 5120, -1},
        {"shrunk", 1024, 100, 100},
        {"unchanged", 1024, 1024, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::WriteFile(SdkFile("FP.DAT"), std::string(c.queried, 'q'));
        int len = 0;
        ASSERT_EQ(api->GetIdcardFPData(nullptr, &len), static_cast<int>(c.queried));
        const std::string now(c.copied, 'c');
        support::WriteFile(SdkFile("FP.DAT"), now);
        log->Clear();
        // A heap block of exactly the size told, as a host allocates it.
        std::vector<char> buf(c.queried, '\x5A');
        len = 0;
        EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), c.result);
        EXPECT_EQ(len, c.result);
        if (c.result < 0) {
            EXPECT_EQ(log->Entries(), Lines{kFpGrownAt + LoggedPath("FP.DAT")});
            EXPECT_EQ(buf, std::vector<char>(c.queried, '\x5A')) << "nothing copied";
        } else {
            EXPECT_EQ(log->Entries(), Lines{});
            EXPECT_EQ(std::string(buf.data(), static_cast<std::size_t>(c.result)), now);
        }
    }
    // A read that fails at the gate keeps the card, and what its query
    // said; a new read forgets it.
    support::WriteFile(SdkFile("FP.DAT"), std::string(100, 'q'));
    int len = 0;
    ASSERT_EQ(api->GetIdcardFPData(nullptr, &len), 100);
    ASSERT_EQ(api->ReadIdCard(), -1);  // the same card still lies there
    support::WriteFile(SdkFile("FP.DAT"), std::string(1024, 'c'));
    std::vector<char> buf(1024);
    EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), -1);
    ASSERT_EQ(sim->PlaceCard(0), 0);
    ASSERT_EQ(api->ReadIdCard(), 0);
    EXPECT_EQ(api->GetIdcardFPData(buf.data(), &len), 1024) << "the new read's own file";
}

// Files in the SDK's folder that the read of the card in the record did not
// write: the SDK leaves earlier cards' files in place, a photo step fails,
// or a read fails after the gate.
class OldFilesTest : public FaultTest {
protected:
    void SetUp() override {
        // (Every test of a process drives one simulator copy there; see
        // host_fixture.h.)
        if (HelperMode() && support::kWindows) {
            GTEST_SKIP() << "in helper mode under Windows the scenario loaded here would stay for the next tests";
        }
        FaultTest::SetUp();
        if (HasFatalFailure()) return;
        // Card 0 has both files, card 1 neither, card 2 a larger fingerprint.
        ASSERT_EQ(api->DeinitIdCard(), 0);
        ASSERT_EQ(sim->LoadScenario(R"({"leavesOldFiles": true, "reader": null, "cards": [
            {"type": 1, "name": "甲", "idNum": "110105199003070025", "fingerprint": 1024},
            {"type": 1, "name": "乙", "idNum": "110105199003070041", "fingerprint": false, "photo": false},
            {"type": 1, "name": "丙", "idNum": "110105199003070068", "fingerprint": 2048}]})"),
                  0);
        tempDir = ClearSdkFiles();
        InitQuietly();
    }
    void TearDown() override {
        if (sim) ClearSdkFiles();
        FaultTest::TearDown();
    }
    void Read(int card, int expected = 0) {
        ASSERT_EQ(sim->PlaceCard(card), 0);
        ASSERT_EQ(api->ReadIdCard(), expected);
    }
    // The files as if written ten seconds ago.
    void AgeFiles() {
        for (const char* name : {"zp.bmp", "FP.DAT"}) {
            const fs::path p = fs::u8path(SdkFile(name));
            fs::last_write_time(p, fs::last_write_time(p) - 10s);
        }
    }
    // The photo's width (0 when none) and the fingerprint size.
    std::pair<int, int> Files() {
        int width = 0, height = 0;
        const int photo = api->GetIdCardPhoto();
        if (photo && !BitmapSize(photo, width, height)) width = -1;
        if (photo) FreeBitmap(photo);
        int len = 0;
        const int size = api->GetIdcardFPData(nullptr, &len);
        EXPECT_EQ(len, size);
        return {width, size};
    }
};

TEST_F(OldFilesTest, FilesNotWrittenByTheReadAreNotTheCards) {
    const std::string zp = LoggedPath("zp.bmp"), fp = LoggedPath("FP.DAT");
    struct Case {
        const char* name;
        std::function<void()> after;  // what follows card 0's read and the files' ageing
        std::pair<int, int> files;
        Lines lines;
    };
    const Case cases[] = {
        // The first case of the report: a card without either file after
        // one with both.
        {"card_without_files",
         [this] { Read(1); },
         {0, -1},
         {kPhotoFailed, kReadOk, kPhotoNotReadAt + zp, kFpOlderAt + fp}},
        // The SDK says it wrote the photo but left the old one.
        {"photo_step_reports_success",
         [this] {
             SetResult("GetBmpPhotoExt", 1);
             Read(0);
         },
         {0, 1024},
         {kReadOk, kPhotoOlderAt + zp}},
        {"photo_step_fails",
         [this] {
             SetResult("GetBmpPhotoExt", 0);
             Read(2);
         },
         {0, 2048},
         {kPhotoFailed, kReadOk, kPhotoNotReadAt + zp}},
        // The record is empty, the files are from before the failed read.
        {"read_fails_after_the_gate",
         [this] {
             SetResult("Read_Content", 0);
             Read(2, -1);
         },
         {0, -1},
         {kReadFailed, kPhotoOlderAt + zp, kFpOlderAt + fp}},
        // Failing at the gate keeps the card read, and its files.
        {"read_fails_at_the_gate",
         [this] { ASSERT_EQ(api->ReadIdCard(), -1); },
         {0, -1},
         {kAuthFailed, kPhotoOlderAt + zp, kFpOlderAt + fp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->ClearOverride(nullptr);
        Read(0);
        ASSERT_EQ(Files(), (std::pair<int, int>{102, 1024}));
        AgeFiles();
        log->Clear();
        c.after();
        EXPECT_EQ(Files(), c.files);
        EXPECT_EQ(log->Entries(), c.lines);
    }
}

TEST_F(OldFilesTest, BeforeTheFirstReadThereIsNothingToCompareWith) {
    Read(0);
    AgeFiles();
    ASSERT_EQ(api->DeinitIdCard(), 0);
    InitQuietly();
    EXPECT_EQ(Files(), (std::pair<int, int>{102, 1024}));
    EXPECT_EQ(log->Entries(), Lines{});
}

TEST_F(OldFilesTest, BackToBackReadsTakeTheirOwnFiles) {
    // Files written during each read, however coarse the clocks, are its own.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int card = round % 2 == 0 ? 0 : 2;
        Read(card);
        EXPECT_EQ(Files(), (std::pair<int, int>{102, card == 0 ? 1024 : 2048}));
    }
    EXPECT_EQ(log->Matching("ERROR"), Lines{});
}

}  // namespace
