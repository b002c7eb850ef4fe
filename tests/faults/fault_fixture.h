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

#include "host_fixture.h"


class FaultTest : public HostTest {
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
