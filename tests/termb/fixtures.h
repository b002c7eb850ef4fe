// Scenarios shared by the termb tests, and the fixture that loads them into
// the SDK in bin/ before each test.
#ifndef TESTS_TERMB_FIXTURES_H
#define TESTS_TERMB_FIXTURES_H

#include <gtest/gtest.h>

#include <string>

#include "termb_client.h"

namespace termb_test {

// Card 0: resident ID card (type 1), default fingerprint and photo.
// Card 1: permanent-residence card (type 2), no fingerprint, blue photo.
// Card 2: residence permit (type 3), 512 bytes of fingerprint, no photo.
// readerJson is the scenario's "reader" value (more members may follow it).
std::string ThreeCards(const std::string& readerJson = "0");

inline constexpr const char* kDefaultSamId = "05.01-20261223-0000001-1234567890";

// True when an 18-character ID number ends in its ISO 7064 MOD 11-2 digit.
bool ValidIdNumber(const std::string& id);

// JSON text of a path: backslashes and quotes escaped.
std::string JsonString(const std::string& text);

class TermbTest : public ::testing::Test {
protected:
    void SetUp() override { Load(ThreeCards()); }
    void Load(const std::string& scenario) { ASSERT_EQ(0, t.simLoadScenario(scenario.c_str())) << t.LastError(); }
    void Open() { ASSERT_EQ(1, t.InitCommExt()); }

    Termb& t = Sdk();
};

}  // namespace termb_test

#endif
