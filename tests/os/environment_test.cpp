// The environment as the libraries read it: on Windows a host sets it in
// the process block, which the C runtime's copy does not follow.
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "os/environment.h"

namespace {
constexpr const char* kName = "OS_TEST_VARIABLE";
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
}  // namespace

TEST(EnvironmentTest, SetIsSeenByTheLayerAndTheRuntimeAndRemovalByBoth) {
    os::SetEnv(kName, "one");
    EXPECT_EQ(os::ReadEnv(kName), "one");
    ASSERT_NE(std::getenv(kName), nullptr);
    EXPECT_STREQ(std::getenv(kName), "one");

    // An empty value: kept elsewhere, a removal under the C runtime's rule on Windows.
    os::SetEnv(kName, "");
    EXPECT_EQ(os::ReadEnv(kName), kWindows ? std::nullopt : std::optional<std::string>(""));

    os::SetEnv(kName, nullptr);
    EXPECT_EQ(os::ReadEnv(kName), std::nullopt);
    EXPECT_EQ(std::getenv(kName), nullptr);
}

#ifdef _WIN32
// A host's SetEnvironmentVariable reaches the block only; double-byte
// characters of the ANSI code page (936 under the test runner) come back
// whole.
TEST(EnvironmentTest, ReadsTheProcessBlockInTheAnsiCodePage) {
    const std::string zhang = "\xD5\xC5\xC8\xFD";  // two GBK characters
    ASSERT_TRUE(SetEnvironmentVariableA(kName, zhang.c_str()));
    EXPECT_EQ(os::ReadEnv(kName), zhang);
    const std::string longValue(5000, 'v');  // past any first guess of a buffer
    ASSERT_TRUE(SetEnvironmentVariableA(kName, longValue.c_str()));
    EXPECT_EQ(os::ReadEnv(kName), longValue);
    os::SetEnv(kName, nullptr);
}
#endif
