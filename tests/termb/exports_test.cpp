// The export tables: every entry point and control function by its plain
// name, and each variant build lacking exactly its one entry point.
#include <gtest/gtest.h>

#include <sstream>

#include "termb_client.h"

namespace termb_test {
namespace {

std::vector<std::string> variantNames() {
    std::vector<std::string> names;
    std::istringstream list(TERMB_VARIANTS);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

std::vector<std::string> allNames() {
    std::vector<std::string> names = entryPointNames();
    names.insert(names.end(), controlNames().begin(), controlNames().end());
    return names;
}

TEST(Exports, EveryEntryPointAndControlFunctionByPlainName) {
    support::Library lib(binDir() + libraryFileName());
    ASSERT_TRUE(lib.ok()) << lib.Error();
    EXPECT_EQ(static_cast<std::size_t>(TERMB_ENTRY_POINT_COUNT), entryPointNames().size());
    for (const std::string& name : allNames()) EXPECT_NE(nullptr, lib.Symbol(name.c_str())) << name;
#ifdef _WIN32
    // Undecorated only: no "Name@N" beside the plain names.
    EXPECT_EQ(nullptr, lib.Symbol("Read_Content@4"));
    EXPECT_EQ(nullptr, lib.Symbol("getName@8"));
#endif
}

TEST(Exports, EachVariantLacksExactlyItsEntryPoint) {
    const std::vector<std::string> variants = variantNames();
    for (const char* required : {"InitComm", "GetTempDir", "Read_Content", "getCardType"}) {
        EXPECT_NE(variants.end(), std::find(variants.begin(), variants.end(), required)) << required;
    }
    for (const std::string& omitted : variants) {
        SCOPED_TRACE(omitted);
        support::Library lib(binDir() + "variants" + binDir().back() + "no_" + omitted + binDir().back() +
                             libraryFileName());
        ASSERT_TRUE(lib.ok()) << lib.Error();
        for (const std::string& name : allNames()) {
            EXPECT_EQ(name != omitted, lib.Symbol(name.c_str()) != nullptr) << name;
        }
    }
}

}  // namespace
}  // namespace termb_test
