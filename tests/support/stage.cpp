#include "stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "os/environment.h"
#include "platform_util.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace support {

namespace {
std::atomic<int> g_counter{0};

fs::path NewTempFolder() {
    fs::path base = fs::temp_directory_path() / "recogn-tests";
    fs::path dir = base / (std::to_string(getpid()) + "-" + std::to_string(g_counter++));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

void CopyInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) ADD_FAILURE() << "copy " << from.u8string() << " -> " << to.u8string() << ": " << ec.message();
}
}  // namespace

std::string Stage::Sep() { return kWindows ? "\\" : "/"; }

Stage::Stage(const StageOptions& options) {
    fs::path root = NewTempFolder();
    m_root = root.u8string();
    fs::path dir = options.subdir.empty() ? root : root / fs::u8path(options.subdir);
    if (options.dirLength) {
        std::size_t length = ToAnsi(dir.u8string()).size();
        EXPECT_LT(length + 2, options.dirLength) << "temporary folder too long for the test";
        while (length + 1 < options.dirLength) {
            std::size_t part = std::min<std::size_t>(options.dirLength - length - 1, 200);
            dir /= std::string(part, 'd');
            length += part + 1;
        }
    }
    fs::create_directories(dir);
    m_dir = dir.u8string();
    m_recognName = options.recognName.empty() ? LibraryFileName("recogn") : options.recognName;

    fs::path bin = fs::u8path(BinDir());
    const std::optional<std::string> otherSdk = OtherBitnessSdkBin();
    const fs::path sdkBin = otherSdk ? fs::u8path(*otherSdk) : bin;
    CopyInto(bin / LibraryFileName("recogn"), dir / fs::u8path(m_recognName));
    CopyInto(bin / LibraryFileName("el"), dir / LibraryFileName("el"));
    // Programs linked with recogn need it, and recogn needs el, by SONAME:
    // links to the same files, so that a host loading one by path gets the
    // copy the others use.
    if (!kWindows) {
        if (options.recognName.empty()) fs::create_symlink(m_recognName, dir / (m_recognName + ".1"));
        fs::create_symlink(LibraryFileName("el"), dir / (LibraryFileName("el") + ".1"));
    }
    if (options.withSdk) {
        fs::path sdkFrom = options.sdkVariant.empty() ? sdkBin : sdkBin / "variants" / options.sdkVariant;
        CopyInto(sdkFrom / LibraryFileName("termb"), dir / LibraryFileName("termb"));
    }
    if (options.withHelper) {
        const std::string helper = StagedHelperFileName();
        const fs::path from =
            options.helperFrom.empty() ? sdkBin / fs::u8path(helper) : bin / fs::u8path(options.helperFrom);
        CopyInto(from, dir / fs::u8path(helper));
    }
    if (!options.scenario.empty()) WriteFile(File("termb-sim.json"), options.scenario);
}

std::string Stage::HelperFileName() {
    if (!kWindows) return "recogn_helper";
    return sizeof(void*) == 8 ? "recogn_helper64.exe" : "recogn_helper.exe";
}

std::string Stage::StagedHelperFileName() { return OtherBitnessSdkBin() ? "recogn_helper.exe" : HelperFileName(); }

std::optional<std::string> OtherBitnessSdkBin() { return os::ReadEnv("RECOGN_TEST_SDK_BIN"); }

Stage::~Stage() {
    std::error_code ec;
    fs::remove_all(fs::u8path(m_root), ec);
}

std::string Stage::sdkPath() const { return File(LibraryFileName("termb")); }

TempDir::TempDir() : m_path(NewTempFolder().u8string()) {}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(fs::u8path(m_path), ec);
}

std::string TempDir::AnsiFile(const std::string& ansiName) const { return ToAnsi(m_path) + Stage::Sep() + ansiName; }

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) { return TryReadFile(path).value_or(""); }

std::optional<std::string> TryReadFile(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support
