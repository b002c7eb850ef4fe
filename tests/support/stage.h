// A fresh folder holding copies of the built libraries, laid out as on a
// host's machine: recogn, el and (unless left out) the SDK side by side.
#ifndef TESTS_SUPPORT_STAGE_H
#define TESTS_SUPPORT_STAGE_H

#include <optional>
#include <string>

namespace support {

struct StageOptions {
    // "" for the full simulated SDK, else a variant folder such as
    // "no_getCardType" (bin/variants/<name>/).
    std::string sdkVariant;
    bool withSdk = true;
    // The SDK helper program beside recogn (bin/recogn_helper; the one for
    // the staged SDK, StagedHelperFileName), unless false; helperFrom names
    // another program of bin/ to copy in its place.
    bool withHelper = true;
    std::string helperFrom;
    // File name of the recogn copy (UTF-8), default the system's name.
    std::string recognName;
    // Written as termb-sim.json beside the SDK when not empty.
    std::string scenario;
    // Extra path component(s) under the stage's root folder (UTF-8).
    std::string subdir;
    // When not 0, folders of 'd's are added until the stage folder's path
    // has exactly this many bytes in the ANSI code page.
    std::size_t dirLength = 0;
};

class Stage {
public:
    explicit Stage(const StageOptions& options = {});
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // All UTF-8.
    const std::string& dir() const { return m_dir; }
    std::string recognPath() const { return m_dir + Sep() + m_recognName; }
    std::string sdkPath() const;
    std::string helperPath() const { return File(StagedHelperFileName()); }
    // The helper the library starts for an SDK of its own bitness:
    // recogn_helper.exe, recogn_helper64.exe (64-bit Windows), recogn_helper.
    static std::string HelperFileName();
    // The helper the library starts for the SDK a stage holds: that one, or
    // the 32-bit recogn_helper.exe for the other build's SDK (OtherBitnessSdkBin).
    static std::string StagedHelperFileName();
    std::string File(const std::string& name) const { return m_dir + Sep() + name; }
    static std::string Sep();

private:
    std::string m_root;
    std::string m_dir;
    std::string m_recognName;
};

// The bin folder of the build whose SDK (and its variants) and helper the
// stages hold instead of this build's: RECOGN_TEST_SDK_BIN, which the 64-bit
// Windows build's helper-mode runs set to the 32-bit build's, so that the
// 64-bit library meets a 32-bit SDK and turns to the 32-bit helper by
// itself. Nothing in every other run.
std::optional<std::string> OtherBitnessSdkBin();

// A new empty folder under the system's temporary folder, removed by
// the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }  // UTF-8, no trailing separator
    std::string File(const std::string& name) const { return m_path + Stage::Sep() + name; }
    // A path inside in the ANSI code page, as the libraries take paths; the
    // name is ANSI bytes already.
    std::string AnsiFile(const std::string& ansiName) const;

private:
    std::string m_path;
};

// Writes bytes to a file (UTF-8 path).
void WriteFile(const std::string& path, const std::string& bytes);
// The whole file; "" (ReadFile) or nothing (TryReadFile) when it cannot be
// opened.
std::string ReadFile(const std::string& path);
std::optional<std::string> TryReadFile(const std::string& path);

}  // namespace support

#endif
