// The host fixture of the black-box tests plus what the fault cases need:
// the SDK's temporary folder, overrides that must take, and calls that must
// come back within a deadline.
#ifndef TESTS_FAULTS_FAULT_FIXTURE_H
#define TESTS_FAULTS_FAULT_FIXTURE_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "../recogn/host_fixture.h"

const std::string kReadOk = "INFO (IdCardReader::IdCardRead) Read Card Info Success!";
const std::string kAuthFailed = "ERROR (IdCardReader::IdCardRead) Authenticate Failed!";
const std::string kReadFailed = "ERROR (IdCardReader::IdCardRead) Read Card Info Failed!";
const std::string kPhotoFailed = "ERROR (IdCardReader::IdCardRead) Read ID Card Photo Failed!";
const std::string kThreadBegin = "INFO (IdCardReader::ThreadFuncIdCard) Thread Func begin";
const std::string kThreadEnd = "INFO (IdCardReader::ThreadFuncIdCard) Thread Func end";
const std::string kDetected = "INFO (IdCardReader::ThreadFuncIdCard) detect id card!";
const std::string kStopped = "INFO (IdCardReader::StopIdCard) Stop IdCard read!";
const std::string kAlreadyStarted = "ERROR (IdCardReader::StartIdCard) idcard is already start";

class FaultTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        InitQuietly();
        tempDir = sim->TempDir();
        ASSERT_FALSE(tempDir.empty());
        // A folder or pipe left there (Wine reuses process ids, so the SDK's
        // folder name too) would keep the SDK from writing its files.
        for (const char* name : {"zp.bmp", "FP.DAT"}) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::u8path(tempDir + name), ec);
        }
    }

    void SetResult(const char* entry, int value) { ASSERT_EQ(sim->SetResult(entry, value), 0) << entry; }
    void SetText(const char* entry, const std::string& bytes) {
        ASSERT_EQ(sim->SetText(entry, bytes.data(), static_cast<int>(bytes.size())), 0) << entry;
    }
    // A file in the SDK's temporary folder (UTF-8 path), and the same path
    // as the library logs it.
    std::string SdkFile(const char* name) const { return tempDir + name; }
    std::string LoggedPath(const char* name) const { return support::ToAnsi(SdkFile(name)); }

    // Count of log entries equal to line.
    std::size_t Count(const std::string& line) const {
        std::size_t n = 0;
        for (const std::string& e : log->Entries()) n += e == line ? 1 : 0;
        return n;
    }

    std::string tempDir;  // UTF-8, with its trailing separator
};

// Runs call on a thread of its own and waits at most timeout for it; a
// call that has not come back by then fails the test. release(), when
// given, is then called to unblock it, so that the test can end.
template <class Call>
auto WithDeadline(Call call, std::chrono::milliseconds timeout, std::function<void()> release = nullptr) {
    auto result = std::async(std::launch::async, std::move(call));
    bool ready = result.wait_for(timeout) == std::future_status::ready;
    EXPECT_TRUE(ready) << "the call did not come back within " << timeout.count() << " ms";
    if (!ready && release) release();
    return result.get();
}

#endif
