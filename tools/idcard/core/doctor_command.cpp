// idcard doctor: what stands between this machine and a read, step by
// step. The read path goes through the library's exports (InitIdCard opens
// the port); the rest the tool looks at itself: the files, the SDK's
// exports, the log and the code page.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "idcard/commands.h"
#include "idcard/diagnosis.h"
#include "idcard/paths.h"
#include "idcard/render.h"
#include "sdk_entry_points.h"
#include "idcard/sdk_probe.h"
#include "sdk_setting.h"
#include "session.h"
#include "os/append_file.h"
#include "os/console.h"
#include "os/file.h"
#include "os/environment.h"
#include "os/library.h"
#include "os/library_probe.h"
#include "os/text.h"

namespace idcard {
namespace {

using Json = nlohmann::ordered_json;

// Fail marks a step that can be named as the blocker, Warn one that leaves a read possible, and
// NotReached one that could not be judged because something before it was missing.
enum class Verdict { Ok, Warn, Fail, NotReached };

// For the text report, whose column is 5 wide. Its closing line tells the user to look for "FAIL",
// so that word has to stay the same in both places.
const char* VerdictWord(Verdict v) {
    switch (v) {
        case Verdict::Ok: return "ok";
        case Verdict::Warn: return "warn";
        case Verdict::Fail: return "FAIL";
        case Verdict::NotReached: return "--";
    }
    return "";
}

// The JSON spelling of the verdict, kept apart from the text one so that either can change alone.
const char* VerdictKey(Verdict v) {
    switch (v) {
        case Verdict::Ok: return "ok";
        case Verdict::Warn: return "warning";
        case Verdict::Fail: return "failed";
        case Verdict::NotReached: return "not_reached";
    }
    return "";
}

// One step of the report. key and title are plain pointers, here to string literals, and are not
// owned.
struct Check {
    const char* key;    // JSON member
    const char* title;  // text column
    Verdict verdict;
    std::string text;
    // Starts as an object, so PortCheck can add members one by one and JsonReport can merge it
    // even when a check sets no details.
    Json details = Json::object();
};

// An empty string means "not known" in these checks; JSON shows that as null, so the member is
// there either way.
Json OrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// "default", "env PATH", "file PATH" as words.
std::string ScenarioName(const std::string& source) {
    // rfind at position 0 is a test for the prefix: "env a.json" loses its 4 characters and
    // becomes "a.json (named by TERMB_SIM_SCENARIO)". A source of an unknown form is shown as it
    // is.
    if (source.rfind("env ", 0) == 0) return source.substr(4) + " (named by TERMB_SIM_SCENARIO)";
    if (source.rfind("file ", 0) == 0) return source.substr(5) + " (beside it)";
    if (source == "default") return "its built-in scenario";
    return "its scenario (" + source + ")";
}

// An unknown path fails the check, as the SDK is looked for in the library's folder. An unknown
// version does not; it is only said in the text.
Check LibraryCheck() {
    std::string file = LoadedRecognPath();
    std::string version = file.empty() ? "" : os::FileVersion(file);
    Check c{"library", "library", file.empty() ? Verdict::Fail : Verdict::Ok,
            file.empty() ? std::string(kRecognFile) + " is loaded, but the system does not say from where"
                         : std::string("recogn ") + (version.empty() ? "(version unknown)" : version) + ", " + file};
    c.details = {{"file", OrNull(file)}, {"version", OrNull(version)}};
    return c;
}

Check SdkFileCheck(const SdkProbe& sdk) {
    Check c{"sdk_file", "SDK file", Verdict::Ok, sdk.File() + ", beside the library"};
    // An empty path is asked about first: without a folder nothing was looked for, which is not
    // the same as a file that is absent.
    if (sdk.File().empty()) {
        c.verdict = Verdict::NotReached;
        c.text = "not looked for: the library's folder is unknown";
    } else if (!sdk.Present()) {
        c.verdict = Verdict::Fail;
        c.text = sdk.File() + " " + sdk.Absence() + ": the library loads the reader SDK from its own folder only";
    }
    c.details = {{"file", OrNull(sdk.File())}, {"present", sdk.Present()}};
    return c;
}

Check SdkLoadCheck(const SdkProbe& sdk) {
    Check c{"sdk_loads", "SDK loads", Verdict::Ok, ""};
    // Fetched before the branches because the details list it whatever the verdict is.
    std::vector<std::string> dependencies = sdk.MissingDependencies();
    if (!sdk.Present()) {
        c.verdict = Verdict::NotReached;
        c.text = "no SDK file to load";
    } else if (sdk.RunsInHelper()) {
        c.text = "a 32-bit SDK, which this 64-bit recogn runs in " + sdk.HelperFile() +
                 " (32-bit), as for an SDK of the other bitness";
    } else if (!sdk.Loaded()) {
        c.verdict = Verdict::Fail;
        c.text = "the system does not load it: " + sdk.LoadError();
        if (std::string bitness = sdk.OtherBitness(); !bitness.empty()) c.text += "; " + bitness;
        if (!dependencies.empty()) c.text += "; it needs " + Listed(dependencies) + ", which cannot be found";
    } else {
        std::string version = sdk.Version();
        c.text = "reader SDK " + (version.empty() ? std::string("(version unknown)") : version) + " loaded";
    }
    c.details = {{"loaded", sdk.Loaded()},
                 {"helper", sdk.RunsInHelper() ? Json(sdk.HelperFile()) : Json()},
                 {"error", OrNull(sdk.LoadError())},
                 {"missing_dependencies", dependencies},
                 {"version", OrNull(sdk.Version())}};
    return c;
}

Check EntryPointCheck(const SdkProbe& sdk) {
    std::vector<std::string> missing = sdk.MissingEntryPoints();
    Check c{"entry_points", "entry points", Verdict::Ok,
            "all " + std::to_string(std::size(kSdkEntryPoints)) + " that the library binds"};
    // Looked at before the list of missing names, as a lookup says nothing about an SDK that did
    // not load. The total comes from kSdkEntryPoints, so the text follows that table.
    if (!sdk.Loaded()) {
        c.verdict = Verdict::NotReached;
        c.text = "not looked up: the SDK did not load";
    } else if (!missing.empty()) {
        c.verdict = Verdict::Fail;
        c.text = std::to_string(missing.size()) + " of " + std::to_string(std::size(kSdkEntryPoints)) +
                 " missing: " + Listed(missing);
    }
    c.details = {{"missing", missing}};
    return c;
}

Check SdkKindCheck(const SdkProbe& sdk) {
    Check c{"sdk_kind", "SDK kind", Verdict::Ok, "the reader vendor's (not the simulated one)"};
    std::string source = sdk.ScenarioSource();
    std::string error = sdk.ScenarioError();
    if (!sdk.Loaded()) {
        c.verdict = Verdict::NotReached;
        c.text = "unknown: the SDK did not load";
    } else if (sdk.Simulated() && !error.empty()) {
        c.verdict = Verdict::Fail;
        c.text = "simulated, and it cannot use its scenario: " + error;
    } else if (sdk.Simulated()) {
        c.verdict = Verdict::Warn;
        c.text = "simulated: it serves only the cards of " + ScenarioName(source) +
                 ", never a real card; put the vendor's " + kSdkFile + " in its place to read real cards";
    }
    c.details = {{"simulated", sdk.Simulated()}, {"scenario", OrNull(source)}, {"scenario_error", OrNull(error)}};
    return c;
}

// Where recogn will run the SDK, and why: its setting as recogn reads it
// (recogn.ini beside it, RECOGN_SDK_PROCESS winning), else the SDK's
// bitness; and whether the helper that takes it is there and can load it.
Check SdkProcessCheck(const SdkProbe& sdk) {
    namespace fs = std::filesystem;
    const std::string recogn = LoadedRecognPath();
    Check c{"sdk_process", "SDK process", Verdict::Ok, ""};
    // Returns with empty details, so the JSON entry then holds only the status and the text.
    if (recogn.empty()) {
        c.verdict = Verdict::NotReached;
        c.text = "unknown: the library's folder is unknown";
        return c;
    }
    const fs::path folder = fs::u8path(recogn).parent_path();
    const std::string iniFile = (folder / recogn_setting::kSettingsFile).u8string();
    // The folder goes over in the ANSI code page with a separator at its end, while the texts
    // built here stay UTF-8.
    const recogn_setting::SdkProcessSetting setting =
        recogn_setting::ReadSdkProcessSetting(os::Utf8ToAnsi(folder.u8string() + os::kSeparator));
    const recogn_setting::Source source = setting.InForce();
    const std::string fileSays = std::string(recogn_setting::kSettingName) + "=" + setting.fileValue + " in " + iniFile;
    const std::string envSays =
        std::string("the environment variable ") + recogn_setting::kEnvironmentName + "=" + setting.environmentValue;
    const std::string said = source == recogn_setting::Source::Environment ? envSays : fileSays;
    // The file's value, when the environment's wins over it.
    const std::string overruled = source == recogn_setting::Source::Environment && !setting.fileValue.empty()
                                      ? " (it wins over " + fileSays + ")"
                                      : "";

    // Applies also when the setting asks for in-process: an SDK of the wrong format is reported as
    // run by the helper. A setting that asks for the helper comes first, so the reason given is
    // then the setting.
    const bool bitness = !setting.AsksForHelper() && sdk.Present() && sdk.WrongFormat();
    const bool helper = setting.AsksForHelper() || bitness;
    std::string why;
    if (setting.AsksForHelper()) {
        why = source == recogn_setting::Source::Environment ? "environment" : "file";
        c.text = "in the helper, as " + said + " asks" + overruled;
    } else if (bitness) {
        why = "other_bitness";
        // The pointer size of this process, 8 bytes giving 64 and 4 giving 32; recogn is loaded
        // into the same process, so its width is the same.
        const std::string own = std::to_string(sizeof(void*) * 8);
        c.text = sdk.Bits() ? "in the helper, since the SDK is a " + std::to_string(sdk.Bits()) +
                                  "-bit library and this recogn is " + own + "-bit"
                            : "in the helper, since the system refuses the SDK as a library for another machine";
    } else if (source == recogn_setting::Source::Default) {
        why = "default";
        c.text = std::string("in-process, the default (no ") + recogn_setting::kSettingName + " in " + iniFile + ", " +
                 recogn_setting::kEnvironmentName + " not set)";
    } else {
        why = source == recogn_setting::Source::Environment ? "environment" : "file";
        // An unknown value leaves the text empty here, and the block below writes it.
        c.text = setting.Known() ? "in-process, as " + said + " asks" + overruled : "";
    }
    // An unknown value counts as in-process. The text so far is empty unless the bitness already
    // led to the helper; then the remark is added after it. The Warn set here can still become
    // Fail below.
    if (!setting.Known()) {
        c.verdict = Verdict::Warn;
        const std::string unknown = said + " is not a value recogn knows (" + recogn_setting::kInProcess + " or " +
                                    recogn_setting::kHelper + "), so it is taken as " + recogn_setting::kInProcess +
                                    overruled;
        c.text = c.text.empty() ? "in-process: " + unknown : c.text + "; " + unknown;
    }

    // The helper that would take this SDK: present, and of the SDK's bitness.
    const std::string helperFile = helper ? sdk.HelperFile() : "";
    // Has three states: no value when no helper is needed, which becomes null in the JSON, else
    // whether the file is there.
    std::optional<bool> helperThere;
    if (helper) {
        std::error_code ec;
        // With the error code it does not throw; a path that cannot be examined counts as missing.
        helperThere = fs::is_regular_file(fs::u8path(helperFile), ec);
        const int helperBits = *helperThere ? os::LibraryBits(helperFile) : 0;
        if (!*helperThere) {
            c.verdict = Verdict::Fail;
            c.text += "; but " + helperFile + " is missing, so InitIdCard fails";
        } else if (sdk.Bits() != 0 && helperBits != 0 && helperBits != sdk.Bits()) {
            c.verdict = Verdict::Fail;
            c.text += "; but " + helperFile + " is " + std::to_string(helperBits) + "-bit and cannot load a " +
                      std::to_string(sdk.Bits()) + "-bit SDK";
        } else {
            c.text += "; " + helperFile + " is there";
        }
    }
    c.details = {{"mode", helper ? "helper" : "in-process"},
                 {"why", why},
                 {"setting", OrNull(setting.Value())},
                 {"setting_known", setting.Known()},
                 {"settings_file", iniFile},
                 {"file_value", OrNull(setting.fileValue)},
                 {"environment_value", OrNull(setting.environmentValue)},
                 {"helper", OrNull(helperFile)},
                 {"helper_present", helperThere ? Json(*helperThere) : Json()}};
    return c;
}

// Judges the InitIdCard attempt made by RunDoctor, so it has to run after it: the log is read here
// for the entry that the attempt left.
Check PortCheck(bool opened, const LogWatch& log, const SdkProbe& sdk) {
    Check c{"port", "port", Verdict::Ok, "opens (InitIdCard succeeded)"};
    if (!opened) {
        // SdkFailure also reports a scenario error, but in that case the SDK did load and it is
        // the port that fails. Only the other SDK causes make this step "not reached", which
        // leaves the blame with the check above.
        bool sdkStep = SdkFailure(sdk) && sdk.ScenarioError().empty();
        c.verdict = sdkStep ? Verdict::NotReached : Verdict::Fail;
        c.text = sdkStep                        ? "not reached: the library stopped at the SDK (above)"
                 : !sdk.ScenarioError().empty() ? "does not open: the simulated reader refused its scenario (above)"
                                                : "does not open: " + InitCause(log, sdk);
        // Left out altogether when the log shows no error, whereas "opens" is set in both cases.
        if (auto entry = log.LastError()) c.details["last_error"] = *entry;
    }
    c.details["opens"] = opened;
    return c;
}

// True when the two paths (UTF-8) name one file.
bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Finds one file behind two spellings or links, but only when it can examine both.
    if (fs::equivalent(fs::u8path(a), fs::u8path(b), ec)) return true;
    // When equivalent() gives no match, such as for files not there yet, the absolute paths are
    // compared as text in their normal form.
    return NormalPath(fs::absolute(fs::u8path(a), ec).u8string()) ==
           NormalPath(fs::absolute(fs::u8path(b), ec).u8string());
}

// Gives Warn at worst, because a read does not need the log.
Check LogCheck(const LogWatch& log) {
    std::string where = log.Where();
    bool toStderr = log.File().empty();
    // The file EL_LOG asks for, when el could not take it and fell back.
    const std::string asked = os::ReadEnvUtf8("EL_LOG").value_or("");
    // With EL_LOG=a.log and lines that go to b.log or to standard error, the wish was refused. An
    // unset variable or "-" asks for no file, so nothing can be refused.
    const bool refused = !asked.empty() && asked != "-" && (toStderr || !SameFile(asked, log.File()));
    std::string refusal;
    if (refused) {
        refusal = "EL_LOG names " + NormalPath(asked) + ", which cannot be written (" +
                  os::AppendProblem(asked).value_or("it could not be opened when the log started") + ")";
    }
    Check c{"log", "log", Verdict::Ok, where + ", writable"};
    // Not tried for standard error, where `where` holds words and not a path.
    std::optional<std::string> problem = toStderr ? std::nullopt : os::AppendProblem(where);
    if (toStderr) {
        c.verdict = Verdict::Warn;
        c.text = std::string("standard error (") +
                 (asked == "-" ? "EL_LOG is \"-\""
                  : refused    ? refusal + ", and el could open no log file of its own"
                               : "el could open no log file") +
                 "): a host without a console keeps no log";
    } else if (problem) {
        c.verdict = Verdict::Warn;
        c.text = where + " cannot be written: " + *problem;
    } else if (refused) {
        c.verdict = Verdict::Warn;
        c.text = where + ", writable, instead of the file asked for: " + refusal;
    }
    c.details = {{"file", toStderr ? Json() : Json(where)},
                 {"writable", !toStderr && !problem},
                 {"error", problem ? Json(*problem) : Json()},
                 {"requested", asked.empty() ? Json() : Json(NormalPath(asked))},
                 {"requested_error", refused ? Json(refusal) : Json()}};
    return c;
}

Check CodePageCheck() {
    std::optional<unsigned> page = os::AnsiCodePage();
    Check c{"code_page", "code page", Verdict::Ok, ""};
    // No ANSI code page is fine, as the texts are then UTF-8. Of the systems that have one only
    // 936 passes; 1252, for example, warns.
    if (!page) {
        c.text = "none on this system: the library's texts are UTF-8";
    } else if (*page == 936) {
        c.text = "936 (GBK), as the library's texts need";
    } else {
        c.verdict = Verdict::Warn;
        c.text = std::to_string(*page) +
                 ", not 936: the library hands out texts in this code page, so Chinese names and "
                 "addresses lose the characters it lacks (set the language for non-Unicode programs "
                 "to Chinese (Simplified))";
    }
    c.details = {{"ansi", page ? Json(*page) : Json()}, {"is_936", page && *page == 936}};
    return c;
}

std::string Text(const std::vector<Check>& checks, bool readCouldWork, bool simulated) {
    std::string out = "idcard doctor: what stands between this machine and a read\n";
    const Check* blocker = nullptr;
    for (const Check& c : checks) {
        char head[40];
        // Takes 2 + 5 + 1 + 13 + 1 = 22 characters, so 40 is enough while titles stay within 13. A
        // longer one would push its text out of line, and snprintf cuts what does not fit.
        std::snprintf(head, sizeof head, "  %-5s %-13s ", VerdictWord(c.verdict), c.title);
        out += head + c.text + "\n";
        // Keeps the first failure only. The checks come in the order in which a start depends on
        // them, so the first is the one to mend first.
        if (!blocker && c.verdict == Verdict::Fail) blocker = &c;
    }
    // Follows the port alone, so a read can be called possible although a check above failed. If
    // the port did not open and no check failed, "port" is named.
    if (readCouldWork) {
        out += simulated ? "A read could work, with the simulated reader.\n" : "A read could work.\n";
    } else {
        out += std::string("A read cannot work: mend what FAIL marks above, first \"") +
               (blocker ? blocker->title : "port") + "\".\n";
    }
    return out;
}

Json JsonReport(const std::vector<Check>& checks, bool readCouldWork, bool simulated) {
    Json report = {{"read_could_work", readCouldWork}, {"simulated", simulated}};
    for (const Check& c : checks) {
        Json entry = {{"status", VerdictKey(c.verdict)}, {"text", c.text}};
        // The details join status and text on one level, so a detail with either of those names
        // would overwrite it.
        entry.update(c.details);
        // The checks are members beside read_could_work and simulated, so their keys must differ
        // from these and from each other.
        report[c.key] = entry;
    }
    return report;
}

}  // namespace

// The log watch is built first, so that its mark lies before anything InitIdCard writes. The SDK
// and its setting are then examined, the port is tried once, and the port and log checks follow
// because they look at what the attempt left behind.
int RunDoctor(const DoctorOptions& options) {
    LogWatch log;
    SdkProbe sdk;  // before InitIdCard: the same copy of the SDK as recogn's
    std::vector<Check> checks = {LibraryCheck(),       SdkFileCheck(sdk), SdkLoadCheck(sdk),
                                 EntryPointCheck(sdk), SdkKindCheck(sdk), SdkProcessCheck(sdk)};
    bool opened = false;
    {
        // The inner block ends the session before the report is made; only `opened` outlives it.
        ReaderSession session;  // opens the port; closes it again at once
        opened = session.ok();
    }
    checks.push_back(PortCheck(opened, log, sdk));
    checks.push_back(LogCheck(log));
    checks.push_back(CodePageCheck());

    bool simulated = sdk.Simulated();
    auto failure = os::Write(os::Stream::Out, options.json ? JsonLine(JsonReport(checks, opened, simulated))
                                                           : Text(checks, opened, simulated));
    // A reader of the output that has gone away, such as a closed pipe, is no error, and the exit
    // code below still tells the result.
    if (failure && !failure->readerGone) return OutputFailed(*failure);
    // Only the port decides the exit code; warnings, and failures that did not stop it, leave it
    // at kOk.
    return opened ? kOk : kNotInitialised;
}

}  // namespace idcard
