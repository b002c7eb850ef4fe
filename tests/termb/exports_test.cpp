// The export tables: every entry point and control function by its plain
// name, and each variant build lacking exactly its one entry point.
#include <gtest/gtest.h>

#include <sstream>

#include "termb_client.h"

namespace termb_test {
namespace {

// Splits the TERMB_VARIANTS text at commas without trimming, so "A,B" gives two names and a space
// after a comma would become part of a name. Each name is also part of a folder name below.
std::vector<std::string> VariantNames() {
    std::vector<std::string> names;
    std::istringstream list(TERMB_VARIANTS);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

// Appends to a copy of the entry points. The two iterators form a range only if ControlNames()
// returns a reference to the same container each time.
std::vector<std::string> AllNames() {
    std::vector<std::string> names = EntryPointNames();
    names.insert(names.end(), ControlNames().begin(), ControlNames().end());
    return names;
}

TEST(Exports, EveryEntryPointAndControlFunctionByPlainName) {
    support::Library lib(BinDir() + LibraryFileName());
    ASSERT_TRUE(lib.ok()) << lib.Error();
    // Ties the list to the header's count, so that a shortened list can't pass the loop below.
    EXPECT_EQ(static_cast<std::size_t>(TERMB_ENTRY_POINT_COUNT), EntryPointNames().size());
    for (const std::string& name : AllNames()) EXPECT_NE(nullptr, lib.Symbol(name.c_str())) << name;
#ifdef _WIN32
    // Undecorated only: no "Name@N" beside the plain names.
    EXPECT_EQ(nullptr, lib.Symbol("Read_Content@4"));
    EXPECT_EQ(nullptr, lib.Symbol("getName@8"));
#endif
}

TEST(Exports, EachVariantLacksExactlyItsEntryPoint) {
    const std::vector<std::string> variants = VariantNames();
    // An empty or trimmed variant list would let the loop below pass with little or nothing
    // checked.
    for (const char* required : {"InitComm", "GetTempDir", "Read_Content", "getCardType"}) {
        EXPECT_NE(variants.end(), std::find(variants.begin(), variants.end(), required)) << required;
    }
    for (const std::string& omitted : variants) {
        SCOPED_TRACE(omitted);
        // The last character of BinDir() serves as the path separator, so BinDir() must end in
        // one: "bin/" gives "bin/variants/no_InitComm/".
        support::Library lib(BinDir() + "variants" + BinDir().back() + "no_" + omitted + BinDir().back() +
                             LibraryFileName());
        ASSERT_TRUE(lib.ok()) << lib.Error();
        for (const std::string& name : AllNames()) {
            // Checks both ways: the omitted name must be missing and every other name present.
            EXPECT_EQ(name != omitted, lib.Symbol(name.c_str()) != nullptr) << name;
        }
    }
}

}  // namespace
}  // namespace termb_test
