/*
 * Turns a failed call into a sentence that says why, from two sources: the lines the library added
 * to its log and what a probe finds out about the SDK. A LogWatch notes the log's length when it
 * is built, so it must exist before the call it is to explain; afterwards LastError reads on from
 * that mark and keeps the last error entry. For a failed start SdkFailure is asked first, and the
 * log entry is looked at only when the probe finds nothing; for a failed read the log alone
 * decides.
 */
#include "idcard/diagnosis.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "el/el_api.h"
#include "log_texts.h"
#include "idcard/paths.h"
#include "idcard/sdk_probe.h"
#include "os/text.h"

namespace fs = std::filesystem;

namespace idcard {
namespace {

// Where() hands this out when there is no log file and InitCauseOf compares against it, so both
// have to use this one constant.
const char kStandardError[] = "standard error";

std::string FolderOf(const std::string& file) { return fs::u8path(file).parent_path().u8string(); }

// A log text and what it means, for the entries the library writes when
// it gives up.
struct KnownEntry {
    const char* needle;  // the library's text of the entry
    const char* cause;   // "%s" is the SDK's path
};

// Searched from the top, and the first needle found in the entry wins. Each cause has to read on
// after "because".
const KnownEntry kInitEntries[] = {
    {recogn_log::kInitCommFailed.text,
     "the reader's port could not be opened; check that the reader is connected and on"},
    {recogn_log::kLoadLibraryFailed.text, "the reader SDK %s is there but could not be loaded"},
    {recogn_log::kEntryPointMissing.text, "the reader SDK %s lacks an entry point the library needs"},
    {recogn_log::kSdkPathTooLong.text, "the path of the library's folder is too long"},
};

const KnownEntry kReadEntries[] = {
    {recogn_log::kReadFailed.text, "the reader reports no card; lay one on it and try again"},
    {recogn_log::kAuthenticateFailed.text, "the card could not be authenticated; lift it off and lay it on again"},
};

// Replaces the first "%s" only and returns a pattern without one unchanged. It is no printf, so a
// percent sign in the path stays as it is.
std::string Fill(const char* pattern, const std::string& value) {
    std::string text = pattern;
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// What a log entry means, when it is one of the table's.
template <std::size_t N>
std::optional<std::string> KnownCause(const KnownEntry (&table)[N], const std::optional<std::string>& entry,
                                      const std::string& sdk) {
    if (!entry) return std::nullopt;
    for (const KnownEntry& known : table) {
        if (entry->find(known.needle) != std::string::npos) return Fill(known.cause, sdk);
    }
    return std::nullopt;
}

// "(log: PATH, last error: "TEXT")." without the entry's "(function) " part.
std::string LogClause(const LogWatch& log, const std::optional<std::string>& entry) {
    std::string clause = " (log: " + log.Where();
    if (entry) {
        std::string text = *entry;
        // Cuts up to the first ") ": in "(f) bad" it stands at 2, so 4 characters go and "bad" is
        // left. Without a ") " the text stays whole.
        if (!text.empty() && text[0] == '(') {
            auto close = text.find(") ");
            if (close != std::string::npos) text.erase(0, close + 2);
        }
        clause += ", last error: \"" + text + "\"";
    }
    return clause + ").";
}

}  // namespace

LogWatch::LogWatch() {
    // el names the file its lines really go to, after any fallback.
    int size = elGetLogPath(nullptr, 0);
    std::string name(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // An empty m_file stands for standard error throughout. A second size that differs from the
    // first means the name changed between the two calls, so the buffer is not used.
    if (size <= 0 || elGetLogPath(name.data(), size) != size) return;  // cannot tell: as standard error
    // The size counts the terminating NUL: "-" comes as 2 and is cut to 1, without which the
    // comparison below would not match.
    name.resize(static_cast<std::size_t>(size) - 1);
    if (name == "-") return;
    m_file = NormalPath(os::AnsiToValidUtf8(name));
    std::error_code ec;
    auto reached = fs::file_size(fs::u8path(m_file), ec);
    // A log that does not exist yet gives an error, and then everything written to it later is
    // new, so reading starts at 0.
    m_start = ec ? 0 : reached;
}

std::string LogWatch::Where() const { return m_file.empty() ? kStandardError : m_file; }

std::optional<std::string> LogWatch::LastError() const {
    if (m_file.empty()) return std::nullopt;
    // el writes out the count of an entry that repeats the one before when
    // it is asked for its log: a failure that repeats the last is there too.
    elGetLogPath(nullptr, 0);
    // Binary, because m_start is a count of bytes; line ends are therefore not translated and the
    // '\r' is taken off by hand below.
    std::ifstream in(fs::u8path(m_file), std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(static_cast<std::streamoff>(m_start));
    std::optional<std::string> last;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A later entry replaces an earlier one, so the last error since the mark is what remains.
        if (auto text = ErrorEntryText(line)) last = os::AnsiToValidUtf8(*text);
    }
    return last;
}

std::optional<std::string> ErrorEntryText(const std::string& line) {
    // Date, time, level, thread id, then the text.
    std::size_t fields[4];
    std::size_t pos = 0;
    for (std::size_t& start : fields) {
        start = pos;
        pos = line.find(' ', pos);
        // Fewer than four spaces means the line is no entry head, such as the further lines of a
        // longer text.
        if (pos == std::string::npos) return std::nullopt;
        ++pos;
    }
    // For "D T ERROR 42 (f) bad" the fields start at 0, 2, 4 and 10 and the text at 13; the level
    // is the 10 - 4 - 1 = 5 characters from 4.
    std::string level = line.substr(fields[2], fields[3] - fields[2] - 1);
    if (level != "ERROR" && level != "FATAL") return std::nullopt;
    // el's count of repeats, at the level of the entry it repeats:
    // "(el) repeated 3 times between 14:20:01.123 and 14:20:02.123: TEXT".
    static const std::string kRepeated = "(el) repeated ";
    if (line.compare(pos, kRepeated.size(), kRepeated) == 0) {
        std::size_t between = line.find(" between ", pos);
        // The colons inside the times have no space after them, so the first ": " after " between
        // " is the one before the text. If either mark is absent, the text is returned as it
        // stands.
        std::size_t colon = between == std::string::npos ? between : line.find(": ", between);
        if (colon != std::string::npos) return line.substr(colon + 2);
    }
    return line.substr(pos);
}

namespace {

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

// Goes from the file to loading, entry points and scenario, and reports the first step that fails,
// since the later ones depend on it. Nothing means that the probe found no cause in the SDK.
std::optional<std::string> SdkFailure(const SdkProbe& sdk) {
    if (sdk.File().empty()) return std::nullopt;
    if (!sdk.Present()) {
        std::string folder = FolderOf(sdk.File());
        // Absence() is a phrase that follows the file's path. This compares its exact wording, so
        // a change there would move a missing file into this branch.
        if (sdk.Absence() != "is missing") {
            return "the reader SDK " + sdk.File() + " " + sdk.Absence() + " (it is looked for in " + folder +
                   ", the folder of " + kRecognFile + ")";
        }
        return std::string("the reader SDK ") + kSdkFile + " is missing from " + folder + ", the folder of " +
               kRecognFile + " where it is looked for";
    }
    // Read through the helper, it is no cause.
    if (sdk.RunsInHelper()) return std::nullopt;
    if (!sdk.Loaded()) {
        std::string cause = "the reader SDK " + sdk.File() + " is there but could not be loaded: " + sdk.LoadError();
        if (std::string bitness = sdk.OtherBitness(); !bitness.empty()) cause += "; " + bitness;
        std::vector<std::string> missing = sdk.MissingDependencies();
        if (!missing.empty()) cause += "; it needs " + Listed(missing) + ", which cannot be found";
        return cause;
    }
    std::vector<std::string> missing = sdk.MissingEntryPoints();
    if (!missing.empty()) {
        return "the reader SDK " + sdk.File() + " lacks " + (missing.size() == 1 ? "an entry point" : "entry points") +
               " the library needs: " + Listed(missing);
    }
    std::string scenarioError = sdk.ScenarioError();
    if (!scenarioError.empty()) return "the simulated reader cannot use its scenario: " + scenarioError;
    return std::nullopt;
}

namespace {

// Gives the words after "because". The caller passes the entry in, so that the cause and the log
// clause speak of the same one.
std::string InitCauseOf(const LogWatch& log, const SdkProbe& sdk, const std::optional<std::string>& entry) {
    if (auto cause = SdkFailure(sdk)) return *cause;
    // Asked before the table, so that a simulated reader gets a reason of its own.
    if (sdk.Simulated() && entry && entry->find("InitCommExt failed") != std::string::npos) {
        return "the simulated reader's port could not be opened, as its scenario says";
    }
    return KnownCause(kInitEntries, entry, sdk.File())
        .value_or(entry                           ? "of an error"
                  : log.Where() == kStandardError ? "of the error logged above"
                                                  : "of an error the log does not show");
}

}  // namespace

std::string InitCause(const LogWatch& log, const SdkProbe& sdk) { return InitCauseOf(log, sdk, log.LastError()); }

std::string InitFailure(const LogWatch& log, const SdkProbe& sdk) {
    std::optional<std::string> entry = log.LastError();
    return "the library could not be initialised because " + InitCauseOf(log, sdk, entry) + LogClause(log, entry);
}

std::string ReadFailure(const LogWatch& log) {
    std::optional<std::string> entry = log.LastError();
    // None of the read causes holds a "%s", so there is no SDK path to give.
    auto cause = KnownCause(kReadEntries, entry, "");
    return "no card could be read" + (cause ? ": " + *cause : std::string()) + LogClause(log, entry);
}

std::string UnknownCardType(const LogWatch& log) {
    return "a card was read, but the library gives none of its fields (a card type it does not "
           "know)" +
           LogClause(log, log.LastError());
}

}  // namespace idcard
