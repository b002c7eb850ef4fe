/*
 * Looks for the reader SDK beside the loaded recogn, tries to load it, and answers questions about
 * it for status and version output. The SdkProbe constructor settles the path, whether a regular
 * file is there, and the load attempt; the queries build on that state. Entry points and simulator
 * answers need the loaded module, while bitness, version and missing dependencies are read from
 * the file, so they also serve an SDK that did not load. SdkStatusJson and VersionText gather the
 * answers as JSON and as text.
 */
#include "idcard/sdk_probe.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "idcard/paths.h"
#include "os/file.h"
#include "os/library.h"
#include "os/library_probe.h"
#include "os/text.h"
#include "sdk_entry_points.h"
#include "sdk_setting.h"

namespace fs = std::filesystem;

namespace idcard {
namespace {

#ifdef _WIN32
// Part of the function pointer types below: on 32-bit Windows a call with the wrong convention
// upsets the stack, and reinterpret_cast hides the mismatch from the compiler.
#define IDCARD_SIM_CALL __cdecl
#else
#define IDCARD_SIM_CALL
#endif
// The simulator's control exports the tool asks (declared in termb_sim.h).
using SimTextFn = int(IDCARD_SIM_CALL*)(char* buf, int size);
using SimCountFn = int(IDCARD_SIM_CALL*)(void);
const char kSimSource[] = "simGetScenarioSource";
const char kSimError[] = "simGetLastError";
const char kSimPortCount[] = "simPortOpenCount";
// An SDK counts as the simulator only when it exports all of these names.
const char* const kSimExports[] = {kSimSource, kSimError, kSimPortCount};

std::string SdkBesideRecogn() {
    std::string recogn = LoadedRecognPath();
    // Without this test an empty folder would leave the bare file name, which is looked up in the
    // working directory.
    if (recogn.empty()) return "";
    return (fs::u8path(recogn).parent_path() / fs::u8path(kSdkFile)).u8string();
}

// How a path that is no regular file is not one.
std::string NotAFile(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself and status at its target; comparing them tells a
    // missing path from a link whose target is missing.
    fs::file_status link = fs::symlink_status(path, ec);
    if (ec || link.type() == fs::file_type::not_found) return "is missing";
    fs::file_status target = fs::status(path, ec);
    if (fs::is_symlink(link)) {
        // A loop also sets ec, so it must be tested before the general case below, which would
        // call it a link that leads nowhere.
        if (ec == std::errc::too_many_symbolic_link_levels) return "is a link that loops";
        if (ec || target.type() == fs::file_type::not_found) {
            std::error_code readError;
            fs::path to = fs::read_symlink(path, readError);
            return "is a link that leads nowhere" + (readError ? std::string() : " (to " + to.u8string() + ")");
        }
    }
    // Uses the target's status, so a link to a folder is reported as a folder too.
    if (fs::is_directory(target)) return "is a folder, not a file";
    return "is not a regular file";
}

}  // namespace

std::string LoadedRecognPath() {
    std::string path = os::LoadedLibraryPath(kRecognFile);
    return path.empty() ? path : NormalPath(path);
}

SdkProbe::SdkProbe() : m_file(SdkBesideRecogn()) {
    std::error_code ec;
    // Links are followed, so a link to a regular file counts as present. With ec an error gives
    // false instead of an exception, and NotAFile then words the reason.
    m_present = !m_file.empty() && fs::is_regular_file(fs::u8path(m_file), ec);
    // A failed load leaves m_present true; the queries tell that state by m_present && !Loaded().
    if (m_present) m_module = os::Library::LoadUtf8(m_file);
    if (!m_present && !m_file.empty()) m_absence = NotAFile(fs::u8path(m_file));
}

std::string SdkProbe::OtherBitness() const {
    const int bits = m_present && !Loaded() ? os::LibraryBits(m_file) : 0;
    // Pointer size gives this process's bitness, 8 bytes being 64 bits, and recogn shares it
    // because it is loaded here.
    const int own = static_cast<int>(sizeof(void*) * 8);
    if (bits == 0 || bits == own) return "";
    const std::string said =
        "it is a " + std::to_string(bits) + "-bit library, and this recogn is " + std::to_string(own) + "-bit: ";
    if (RunsInHelper()) return said + "it runs it in " + recogn_setting::HelperFileName(bits) + " (32-bit) beside it";
    return said + "it needs a " + std::to_string(own) + "-bit reader SDK beside it";
}

bool SdkProbe::RunsInHelper() const {
    // Only a 64-bit Windows recogn has a helper of the other bitness: the
    // 32-bit recogn_helper.exe, for a 32-bit SDK (a 64-bit SDK's own helper
    // is recogn_helper64.exe).
#ifdef _WIN64
    if (!m_present || Loaded() || os::LibraryBits(m_file) != 32) return false;
    // A 32-bit SDK is not enough: the helper file found for it must read as 32-bit as well.
    return os::LibraryBits(HelperFile()) == 32;
#else
    return false;
#endif
}

int SdkProbe::Bits() const { return m_present ? os::LibraryBits(m_file) : 0; }

std::string SdkProbe::HelperFile() const {
    if (m_file.empty()) return "";
    const std::string folder = fs::u8path(m_file).parent_path().u8string() + os::kSeparator;
    // The lookup is handed over as a callback; a place that cannot be examined counts as absent.
    return recogn_setting::HelperPath(folder, Bits(), [](const std::string& place) {
        std::error_code ec;
        return fs::exists(fs::u8path(place), ec);
    });
}

std::vector<std::string> SdkProbe::MissingDependencies() const {
    return m_present && !Loaded() ? os::MissingDependencies(m_file) : std::vector<std::string>();
}

std::vector<std::string> SdkProbe::MissingEntryPoints() const {
    std::vector<std::string> missing;
    // An empty list therefore also means that nothing was loaded to ask; test Loaded() to tell
    // this from a complete SDK.
    if (!Loaded()) return missing;
    for (const char* name : kSdkEntryPoints) {
        if (!m_module.Symbol(name)) missing.push_back(name);
    }
    return missing;
}

std::string SdkProbe::Version() const { return m_present ? os::FileVersion(m_file) : ""; }

// Guards SimText and PortOpenCount, which cast a symbol to a function and call it without a null
// test of their own.
bool SdkProbe::ControlExportsLoaded() const {
    return std::all_of(std::begin(kSimExports), std::end(kSimExports),
                       [this](const char* name) { return m_module.Symbol(name) != nullptr; });
}

bool SdkProbe::Simulated() const {
    if (Loaded()) return ControlExportsLoaded();
    // An SDK that runs in the helper of the other bitness is not loaded
    // here: its export table tells, as the loaded copy's symbols would.
    if (!RunsInHelper()) return false;
    const std::vector<std::string> names = os::ExportedNames(m_file);
    return std::all_of(std::begin(kSimExports), std::end(kSimExports), [&](const char* wanted) {
        return std::find(names.begin(), names.end(), wanted) != names.end();
    });
}

std::string SdkProbe::SimText(const char* entry) const {
    if (!ControlExportsLoaded()) return "";
    auto fn = reinterpret_cast<SimTextFn>(m_module.Symbol(entry));
    // The first call passes no buffer and only asks for the length. For 11 characters the second
    // call gets 12 bytes, leaving room for the terminator.
    int length = fn(nullptr, 0);
    if (length <= 0) return "";
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int got = fn(text.data(), length + 1);
    // The text may change between the two calls: a shorter answer is trimmed to its length, while
    // a negative or longer one yields an empty text.
    text.resize(got >= 0 && got <= length ? static_cast<std::size_t>(got) : 0);
    return os::AnsiToValidUtf8(text);
}

std::string SdkProbe::ScenarioSource() const {
    std::string source = SimText(kSimSource);
    for (const char* kind : {"env ", "file "}) {
        std::string prefix = kind;
        // Only the part after the prefix is a path, so the prefix is taken off before NormalPath
        // and put back after it. A source with neither prefix is returned as it is.
        if (source.rfind(prefix, 0) == 0) return prefix + NormalPath(source.substr(prefix.size()));
    }
    return source;
}

std::string SdkProbe::ScenarioError() const { return SimText(kSimError); }

std::optional<int> SdkProbe::PortOpenCount() const {
    // No value means there is no loaded simulator to ask, which differs from a count of 0.
    if (!ControlExportsLoaded()) return std::nullopt;
    return reinterpret_cast<SimCountFn>(m_module.Symbol(kSimPortCount))();
}

nlohmann::ordered_json SdkStatusJson(const SdkProbe& sdk) {
    auto orNull = [](const std::string& text) {
        return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
    };
    // This can be true while scenario and port_open are null: for an SDK run in the helper,
    // Simulated reads the export table, but the other two need the loaded module.
    bool simulated = sdk.Simulated();
    std::optional<int> port = sdk.PortOpenCount();
    return {{"file", orNull(sdk.File())},
            {"loaded", sdk.Loaded()},
            {"simulated", simulated},
            {"version", orNull(sdk.Version())},
            {"scenario", orNull(sdk.ScenarioSource())},
            {"scenario_error", orNull(sdk.ScenarioError())},
            {"port_open", port ? nlohmann::ordered_json(*port) : nlohmann::ordered_json()}};
}

std::string VersionText() {
    auto versionOf = [](const std::string& version) {
        return version.empty() ? std::string("(version unknown)") : version;
    };
    std::string recogn = LoadedRecognPath();
    std::string text = std::string("idcard ") + IDCARD_VERSION + "\n";
    text += "recogn " + versionOf(recogn.empty() ? "" : os::FileVersion(recogn)) + ", " +
            (recogn.empty() ? std::string("file unknown") : recogn) + "\n";
    // Creating the probe loads the SDK into this process if it can, even just to print versions.
    SdkProbe sdk;
    if (!sdk.Present()) {
        text += std::string("reader SDK: none (") + kSdkFile + " is not beside recogn)";
    } else {
        text += std::string("reader SDK ") + versionOf(sdk.Version()) + (sdk.Simulated() ? ", simulated, " : ", ") +
                sdk.File();
        if (!sdk.Loaded()) text += " (does not load: " + sdk.LoadError() + ")";
    }
    return text;
}

}  // namespace idcard
