/*
 * Loads the library from a given path and looks up its functions by name, so that tests call them
 * through the members of a Termb. Text and Whole turn calls that fill a buffer into strings, and
 * the accessors for the log, folder, source and error build on them. Sdk keeps one instance for
 * the whole process, so its callers share the library's state, while a Termb on a copied file has
 * its own.
 */
#include "termb_client.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <stdexcept>

#include "platform_util.h"

namespace termb_test {

// Throws when the library does not load, so a finished Termb has its module.
Termb::Termb(const std::string& path) : module(path) {
    if (!module.ok()) throw std::runtime_error(module.Error());
    Bind(module);
#define TERMB_BIND(name) name = module.Get<decltype(name)>(#name)
    TERMB_BIND(simReset);
    TERMB_BIND(simLoadScenario);
    TERMB_BIND(simPlaceCard);
    TERMB_BIND(simSetResult);
    TERMB_BIND(simSetText);
    TERMB_BIND(simClearOverride);
    TERMB_BIND(simSetDelay);
    TERMB_BIND(simGetCallLog);
    TERMB_BIND(simClearCallLog);
    TERMB_BIND(simGetTempDir);
    TERMB_BIND(simPortOpenCount);
    TERMB_BIND(simSetClock);
    TERMB_BIND(simGetScenarioSource);
    TERMB_BIND(simGetLastError);
    TERMB_BIND(simSetUnplugged);
#undef TERMB_BIND
}

// The extra zero byte ends the text even if fn fills all of size. The return value is dropped.
std::string Termb::Text(TermbTextFn fn, int size) {
    std::vector<char> buf(static_cast<std::size_t>(size) + 1, '\0');
    fn(buf.data(), size);
    return buf.data();
}

namespace {
// The control API's "copy at most size-1 bytes, return the length" texts.
std::string Whole(int (*fn)(char*, int)) {
    // The first call only asks for the length. For "abc" it gives 3, the buffer gets 4 bytes for
    // the terminator, and resize drops that again. The text must not change between the calls.
    std::string out(static_cast<std::size_t>(fn(nullptr, 0)) + 1, '\0');
    out.resize(static_cast<std::size_t>(fn(out.data(), static_cast<int>(out.size()))));
    return out;
}
}  // namespace

std::string Termb::CallLog() const { return Whole(simGetCallLog); }
std::string Termb::TempDir() const { return Text(GetTempDir); }
std::string Termb::ScenarioSource() const { return Whole(simGetScenarioSource); }
std::string Termb::LastError() const { return Whole(simGetLastError); }

Termb& Sdk() {
    static Termb termb(BinDir() + LibraryFileName());
    return termb;
}

const std::vector<std::string>& EntryPointNames() {
#define TERMB_ENTRY_NAME(name, member, kind) #name,
    static const std::vector<std::string> names{TERMB_ENTRY_POINTS(TERMB_ENTRY_NAME)};
#undef TERMB_ENTRY_NAME
    return names;
}

// Kept by hand: a function added to the TERMB_BIND lines needs its name here too.
const std::vector<std::string>& ControlNames() {
    static const std::vector<std::string> names{
        "simReset",         "simLoadScenario", "simPlaceCard",         "simSetResult",    "simSetText",
        "simClearOverride", "simSetDelay",     "simGetCallLog",        "simClearCallLog", "simGetTempDir",
        "simPortOpenCount", "simSetClock",     "simGetScenarioSource", "simGetLastError", "simSetUnplugged"};
    return names;
}

// The empty name leaves the folder with its separator at the end, which callers rely on.
std::string BinDir() { return support::BinFile(""); }

std::string LibraryFileName() { return support::LibraryFileName("termb"); }

#ifdef _WIN32
// Goes from code page 936 through UTF-16, asking for the length before each conversion. An empty
// text gives 0 both times and stays empty.
std::string Utf8FromServed(const std::string& served) {
    int n = MultiByteToWideChar(936, 0, served.data(), static_cast<int>(served.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, served.data(), static_cast<int>(served.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}
#else
std::string Utf8FromServed(const std::string& served) { return served; }
#endif

}  // namespace termb_test
