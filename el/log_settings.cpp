#include "log_settings.h"

#include "os/environment.h"
#include "os/module_folder.h"

namespace el {

namespace {

// A variable's value, empty when unset. el reads its environment only
// here, once (see log_settings.h).
std::string EnvironmentValue(const char* name) { return os::ReadEnv(name).value_or(""); }

// The per-user log folder: %LOCALAPPDATA%\recogn on Windows;
// $XDG_STATE_HOME/recogn or ~/.local/state/recogn elsewhere. Empty when the
// environment names no such place.
std::string UserLogFolder() {
#ifdef _WIN32
    const std::string local = EnvironmentValue("LOCALAPPDATA");
    return local.empty() ? std::string() : local + "\\recogn";
#else
    // A relative XDG_STATE_HOME is to be ignored, as the base directory rules say.
    const std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (!state.empty() && state[0] == '/') {
        return state + "/recogn";
    }
    const std::string home = EnvironmentValue("HOME");
    if (!home.empty() && home[0] == '/') {
        return home + "/.local/state/recogn";
    }
    return {};
#endif
}

// A whole decimal number in [low, high]; false for anything else.
bool ParseNumber(const std::string& text, std::uint64_t low, std::uint64_t high, std::uint64_t& out) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n < low || n > high) {
        return false;
    }
    out = n;
    return true;
}

void ReadNumber(const char* name, const char* range, std::uint64_t low, std::uint64_t high, std::uint64_t& out,
                std::vector<std::string>& problems) {
    const std::string text = EnvironmentValue(name);
    if (!text.empty() && !ParseNumber(text, low, high, out)) {
        problems.push_back(std::string(name) + " \"" + text + "\" is not " + range + "; the default " +
                           std::to_string(out) + " is used");
    }
}

LogSettings ReadSettings() {
    LogSettings s;
    s.destination = EnvironmentValue("EL_LOG");
    s.destinationChosen = !s.destination.empty();
    if (!s.destinationChosen) {
        // Beside the el library file itself; in the current folder when
        // that cannot be told.
        static const char anchor = 0;
        s.destination = os::FolderOf(&anchor).value_or("") + "el.log";
    }
    s.userFolder = UserLogFolder();

    std::uint64_t level = 4;
    ReadNumber("EL_LOG_LEVEL", "1 to 4", 1, 4, level, s.problems);
    s.level = static_cast<int>(level);
    ReadNumber("EL_LOG_MAX_BYTES", "a number of bytes from 1 to 2^62", 1, std::uint64_t{1} << 62, s.maxBytes,
               s.problems);
    std::uint64_t keep = 3;
    ReadNumber("EL_LOG_KEEP", "0 to 99", 0, 99, keep, s.problems);
    s.keep = static_cast<int>(keep);
    std::uint64_t fold = 3600;
    ReadNumber("EL_LOG_FOLD", "0 to 86400 seconds", 0, 86400, fold, s.problems);
    s.foldSeconds = static_cast<long long>(fold);
    return s;
}

}  // namespace

const LogSettings& Settings() {
    static const LogSettings settings = ReadSettings();
    return settings;
}

}  // namespace el
