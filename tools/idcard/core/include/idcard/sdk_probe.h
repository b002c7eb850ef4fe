// The reader SDK beside the recogn library, as the tool sees it: whether
// it is there and loads, which entry points it lacks, and whether it is
// the simulated one (told by its control exports) and what that simulates.
#ifndef IDCARD_SDK_PROBE_H
#define IDCARD_SDK_PROBE_H

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "os/library.h"

namespace idcard {

// File names of recogn and the SDK as the system names them ("recogn.dll",
// "librecogn.so").
inline const std::string kRecognFile = os::LibraryFileName("recogn");
inline const std::string kSdkFile = os::LibraryFileName("termb");

// Where the recogn in this process was loaded from, as the tool shows paths
// (found through a run path such as $ORIGIN/../lib: without "bin/.."); empty
// when the system does not say.
std::string LoadedRecognPath();

class SdkProbe {
public:
    // Finds the SDK file beside the recogn library this process loaded and
    // loads it, holding it while the probe lives. Made before InitIdCard, it
    // keeps the SDK that recogn binds the same loaded copy, so that what the
    // probe reports is what recogn sees.
    SdkProbe();

    // The file (UTF-8); empty when recogn's own file is unknown.
    const std::string& File() const { return m_file; }
    // True when it is a file (or a link to one).
    bool Present() const { return m_present; }
    // What is there instead of a file: "is missing", "is a folder, not a
    // file", "is a link that loops", "is a link that leads nowhere (to
    // TARGET)"; empty when Present() or the file is unknown.
    const std::string& Absence() const { return m_absence; }
    bool Loaded() const { return static_cast<bool>(m_module); }
    // Why it did not load, in the system's words.
    std::string LoadError() const { return m_module.ErrorTextUtf8(); }
    // When it did not load and is a library of the other bitness than this
    // process (and so recogn): "it is a 32-bit library, and this recogn is
    // 64-bit: ..." (that it runs in the helper, or that it needs an SDK of
    // recogn's bitness); else empty.
    std::string OtherBitness() const;
    // True when the system refused it as a library for another machine or
    // bitness (Windows' error 193, dlopen's "wrong ELF class"): recogn then
    // runs it in the helper (HelperFile) whatever the setting says.
    bool WrongFormat() const { return m_module.Failure() == os::LoadFailure::WrongFormat; }
    // The bitness its header gives: 32, 64, 0 when it tells none.
    int Bits() const;
    // True when it did not load for its bitness and recogn runs it in the
    // helper of its bitness, which is there beside it (HelperFile).
    bool RunsInHelper() const;
    // The helper recogn starts for this SDK, beside the library; empty when
    // recogn's file is unknown.
    std::string HelperFile() const;
    // Libraries it imports that cannot be found (Windows; see
    // os/library_probe.h).
    std::vector<std::string> MissingDependencies() const;
    // Those of the 41 entry points it does not export, in binding order.
    std::vector<std::string> MissingEntryPoints() const;
    // The file's version; empty when it carries none.
    std::string Version() const;

    // True for the simulated SDK: it has the simulator's control exports
    // (for one that runs in the helper of the other bitness, in its export
    // table).
    bool Simulated() const;
    // The simulated SDK's account of itself (UTF-8), empty for a real one:
    // where its scenario came from ("default", "env PATH", "file PATH", or
    // "none" after refusing one), and why a scenario was refused.
    std::string ScenarioSource() const;
    std::string ScenarioError() const;
    // How often its port is open now; nothing for a real SDK.
    std::optional<int> PortOpenCount() const;

private:
    // The control exports are there in the copy loaded here, which the
    // simulator's own account (SimText, PortOpenCount) comes from.
    bool ControlExportsLoaded() const;
    std::string SimText(const char* entry) const;

    std::string m_file;
    bool m_present = false;
    std::string m_absence;
    os::Library m_module;
};

// {"file", "loaded", "simulated", "version", "scenario", "scenario_error",
// "port_open"}: what a status report says of the SDK.
nlohmann::ordered_json SdkStatusJson(const SdkProbe& sdk);

// "idcard 1.0.0", then the library and the SDK with their versions and
// files, "simulated" for the simulated SDK: what --version prints.
std::string VersionText();

}  // namespace idcard

#endif
