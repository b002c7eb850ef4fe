// The one loader: by full path, the system's reason on failure, a single
// reference that moves with the object and goes with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "library_headers.h"
#include "os/library.h"
#include "os/library_probe.h"
#include "platform_util.h"
#include "scratch_dir.h"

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

// A program's paths are UTF-8: a library in a folder whose name is outside
// the ANSI code page loads, and is found again by its file name.
TEST(LibraryTest, LoadsFromAUtf8PathAndTellsWhereALoadedLibraryLies) {
    ScratchDir dir;
    const std::string folder = dir.Utf8Path("\xED\x95\x9C");
    const std::string file = support::LibraryFileName("el");
    const std::string copy = (std::filesystem::u8path(folder) / file).u8string();
    std::filesystem::create_directories(std::filesystem::u8path(folder));
    std::filesystem::copy_file(std::filesystem::u8path(support::BinFile(file)), std::filesystem::u8path(copy));

    EXPECT_EQ(os::LoadedLibraryPath(file), "");
    {
        os::Library lib = os::Library::LoadUtf8(copy);
        ASSERT_TRUE(lib) << lib.ErrorTextUtf8();
        EXPECT_EQ(lib.ErrorTextUtf8(), "");
        EXPECT_NE(lib.Symbol("elWriteInfo"), nullptr);
        EXPECT_EQ(std::filesystem::u8path(os::LoadedLibraryPath(file)), std::filesystem::u8path(copy));
    }
    EXPECT_EQ(os::LoadedLibraryPath(file), "");

    os::Library missing = os::Library::LoadUtf8(dir.Utf8Path("\xED\x95\x9C/" + support::LibraryFileName("none")));
    EXPECT_FALSE(missing);
    const std::string why = missing.ErrorTextUtf8();
    EXPECT_FALSE(why.empty());
    if (support::kWindows) {
        EXPECT_NE(why.find("(error 126)"), std::string::npos) << why;
    }
}

TEST(LibraryProbeTest, VersionMarksAndVersionResources) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string version;
    };
    const Case cases[] = {
        {"mark",
         std::string("\x7F"
                     "ELF junk @(#)recogn 1.2.3\0@(#)other 9.9",
                     40),
         "1.2.3"},
        {"mark at the end, one word", "junk@(#)single", "single"},
        {"no mark", "nothing to see", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        EXPECT_EQ(os::VersionMark(path), c.version);
        EXPECT_TRUE(os::MissingDependencies(path).empty());
    }
    EXPECT_EQ(os::VersionMark(dir.Utf8Path("missing")), "");
    // recogn carries its version: a resource on Windows, a mark elsewhere.
    EXPECT_EQ(os::FileVersion(support::BinFile(support::LibraryFileName("recogn"))), OS_TEST_EXPECTED_VERSION);
}

TEST(LibraryProbeTest, BitnessFromEitherFormatsHeader) {
    ScratchDir dir;
    std::string cutPe = support::PeHeader(64);
    cutPe[0x3C] = '\x7F';  // the PE header past the file's end
    struct Case {
        const char* name;
        std::string bytes;
        int bits;
    };
    const Case cases[] = {
        {"PE32", support::PeHeader(32), 32},
        {"PE32+", support::PeHeader(64), 64},
        {"ELF32", support::ElfHeader(32), 32},
        {"ELF64", support::ElfHeader(64), 64},
        {"PE header cut off", cutPe.substr(0, 0x7F), 0},
        {"neither", "MZ but nothing more", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::LibraryBits(dir.Write(c.name, c.bytes)), c.bits);
    }
    EXPECT_EQ(os::LibraryBits(dir.Utf8Path("missing")), 0);
    // The build's own libraries are of its bitness.
    EXPECT_EQ(os::LibraryBits(support::BinFile(support::LibraryFileName("recogn"))),
              static_cast<int>(sizeof(void*) * 8));
}

TEST(LibraryProbeTest, ExportedNamesFromThePeExportTable) {
    if (!support::kWindows) GTEST_SKIP() << "read from PE files only";
    // recogn's eight, in the table's (sorted) order.
    EXPECT_EQ(os::ExportedNames(support::BinFile(support::LibraryFileName("recogn"))),
              (std::vector<std::string>{"DeinitIdCard", "DiscernIdCard", "GetIdCardData", "GetIdCardPhoto",
                                        "GetIdcardFPData", "InitIdCard", "ReadIdCard", "StopIdCardDiscern"}));
    ScratchDir dir;
    const std::pair<const char*, std::string> noExports[] = {
        {"PE32 header", support::PeHeader(32)}, {"PE32+ header", support::PeHeader(64)}, {"MZ", "MZ"}};
    for (const auto& [name, bytes] : noExports) {
        EXPECT_TRUE(os::ExportedNames(dir.Write(name, bytes)).empty()) << name;
    }
    EXPECT_TRUE(os::ExportedNames(dir.Utf8Path("missing")).empty());
}
