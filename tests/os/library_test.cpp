// The one loader: by full path, the system's reason on failure, a single
// reference that moves with the object and goes with it.
#include <gtest/gtest.h>

#include <utility>

#include "os/library.h"
#include "platform_util.h"

namespace {
std::string ElPath() { return support::ToAnsi(support::BinFile(support::LibraryFileName("el"))); }
}  // namespace

TEST(LibraryTest, LoadsFindsEntryPointsAndMovesItsOneReference) {
    const std::string path = ElPath();
    os::Library lib = os::Library::Load(path.c_str());
    ASSERT_TRUE(lib) << lib.ErrorText();
    EXPECT_TRUE(os::IsLoaded(path.c_str()));
    EXPECT_NE(lib.Symbol("elWriteInfo"), nullptr);
    EXPECT_EQ(lib.Symbol("elNoSuchCall"), nullptr);

    os::Library moved = std::move(lib);
    EXPECT_FALSE(lib);
    EXPECT_EQ(lib.Symbol("elWriteInfo"), nullptr);
    ASSERT_TRUE(moved);
    EXPECT_NE(moved.Get<void (*)()>("elWriteInfo"), nullptr);
    lib.Unload();  // the moved-from object holds nothing to drop
    EXPECT_TRUE(os::IsLoaded(path.c_str()));

    moved.Unload();
    EXPECT_FALSE(moved);
    EXPECT_FALSE(os::IsLoaded(path.c_str()));
}

TEST(LibraryTest, AFailedLoadSaysWhyInTheSystemsWords) {
    const std::string path = support::ToAnsi(support::BinFile(support::LibraryFileName("no_such_library")));
    os::Library lib = os::Library::Load(path.c_str());
    EXPECT_FALSE(lib);
    EXPECT_FALSE(lib.ErrorText().empty());
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
    EXPECT_EQ(os::LibraryFileName("termb"), support::kWindows ? "termb.dll" : "libtermb.so");
}
