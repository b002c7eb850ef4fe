// The fault cases: an initialised host with the SDK's files cleared
// (host_fixture.h), and calls that must come back within a deadline.
#ifndef TESTS_FAULTS_FAULT_FIXTURE_H
#define TESTS_FAULTS_FAULT_FIXTURE_H

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "host_fixture.h"

using FaultTest = ReadyHostTest;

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
