// Opening files for reading and for a log: only regular files, and never a
// wait on a named pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "os/append_file.h"
#include "os/file.h"
#include "os/file_clock.h"
#include "scratch_dir.h"

namespace {

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, CloseFile>;

// Runs an open on another thread: an open that would wait for a writer
// fails the test instead of hanging it.
template <typename T>
T WithoutWaiting(const std::function<T()>& open) {
    auto result = std::async(std::launch::async, open);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits";
        std::abort();  // the thread cannot be taken back
    }
    return result.get();
}

struct Place {
    const char* what;
    std::string path;
    bool regular;
};

std::vector<Place> Places(const ScratchDir& dir) {
    std::vector<Place> places = {
        {"regular file", dir.Write("card.bin", "abc"), true},
        {"folder", dir.Path(""), false},
        {"missing file", dir.Path("missing.bin"), false},
    };
#ifndef _WIN32
    const std::string fifo = dir.Path("fifo");
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    places.push_back({"named pipe without a writer", fifo, false});
    places.push_back({"device", "/dev/zero", false});
#endif
    return places;
}

}  // namespace

TEST(FileTest, OnlyRegularFilesOpenForReadingAndNothingWaits) {
    ScratchDir dir;
    for (const Place& place : Places(dir)) {
        SCOPED_TRACE(place.what);
        FilePtr file(WithoutWaiting<std::FILE*>([&] { return os::OpenFileForRead(place.path.c_str()); }));
        ASSERT_EQ(file != nullptr, place.regular);
        if (!file) continue;
        char bytes[8] = {};
        EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.get()), 3u);
        EXPECT_STREQ(bytes, "abc");
        EXPECT_EQ(os::FileSize(file.get()), 3);
    }
}

TEST(FileTest, LogFilesOpenOnlyWhereAFileCanBeAppendedTo) {
    ScratchDir dir;
    for (const Place& place : Places(dir)) {
        if (place.path == "/dev/zero") continue;  // not created by the test: no write there
        SCOPED_TRACE(place.what);
        const bool creatable = place.regular || place.path == dir.Path("missing.bin");
        std::string why;
        std::optional<os::AppendFile> log =
            WithoutWaiting<std::optional<os::AppendFile>>([&] { return os::AppendFile::Open(place.path, why); });
        ASSERT_EQ(log.has_value(), creatable) << why;
        if (!log) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(log->Write("de", 2), 2u);
        EXPECT_EQ(log->GetStatus().size, place.regular ? 5u : 2u);
        EXPECT_TRUE(log->IsAt(place.path));
    }
}

TEST(FileTest, SizePastFourGibibytesIsWhole) {
    ScratchDir dir;
    const std::string path = dir.Write("big.bin", "");
    constexpr long long kSize = (5LL << 30) + 7;  // cut to 32 bits this would read as 1 GiB and 7 bytes
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kSize));  // sparse: nothing is written
    FilePtr file(os::OpenFileForRead(path.c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(os::FileSize(file.get()), kSize);
}

TEST(FileTest, ExistenceCarriesTheLastWriteOnTheFileClock) {
    ScratchDir dir;
    const os::FileTime before = os::FileClockNow();
    const std::string path = dir.Write("fp.dat", "x");
    os::FileTime written = 0;
    ASSERT_TRUE(os::PathExists(path.c_str(), &written));
    // The same clock: a file written just now is stamped within a second of now.
    EXPECT_GE(written, before - os::kFileTicksPerSecond);
    EXPECT_LE(written, os::FileClockNow() + os::kFileTicksPerSecond);
    EXPECT_TRUE(os::PathExists(dir.Path("").c_str()));
    EXPECT_FALSE(os::PathExists(dir.Path("missing").c_str(), &written));
}

TEST(FileTest, RotationStepsTreatAMissingFileAsDone) {
    ScratchDir dir;
    const std::string log = dir.Write("el.log", "old");
    EXPECT_TRUE(os::RenameFile(dir.Path("el.log.3"), dir.Path("el.log.4")));  // nothing there
    EXPECT_TRUE(os::RenameFile(log, dir.Path("el.log.1")));
    EXPECT_FALSE(os::PathExists(log.c_str()));
    EXPECT_TRUE(os::PathExists(dir.Path("el.log.1").c_str()));
    EXPECT_TRUE(os::RemoveFile(dir.Path("el.log.1")));
    EXPECT_TRUE(os::RemoveFile(dir.Path("el.log.1")));  // already gone
    EXPECT_TRUE(os::MakeDirectories(dir.Path("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("a/b/c")));
}

TEST(FileTest, TheRotationLockIsExclusiveAcrossHandles) {
    ScratchDir dir;
    std::optional<os::FileLock> first = os::FileLock::Open(dir.Path("el.log.lock"));
    std::optional<os::FileLock> second = os::FileLock::Open(dir.Path("el.log.lock"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->Acquire());
    EXPECT_FALSE(second->Acquire());
    first->Release();
    EXPECT_TRUE(second->Acquire());
    second->Release();
}
