#include "idcard/usage.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace idcard {

int ParseCount(const std::string& option, const std::string& text) {
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    long long value = digits ? std::strtoll(text.c_str(), nullptr, 10) : 0;
    if (!digits || value < 1) throw UsageError(option + " must be a whole number of 1 or more, not \"" + text + "\"");
    if (errno == ERANGE || value > std::numeric_limits<int>::max()) {
        throw UsageError(option + " must be at most " + std::to_string(std::numeric_limits<int>::max()) + ", not " +
                         text);
    }
    return static_cast<int>(value);
}

int ParsePort(const std::string& option, const std::string& text) {
    bool digits = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
    long long value = digits ? std::strtoll(text.c_str(), nullptr, 10) : -1;
    if (value < 0 || value > 65535) {
        throw UsageError(option + " must be a port number from 0 to 65535, not \"" + text + "\"");
    }
    return static_cast<int>(value);
}

double ParseSeconds(const std::string& option, const std::string& text, double most) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    bool number = !text.empty() && *end == '\0' && std::isfinite(value) &&
                  text.find_first_not_of("0123456789.+eE-") == std::string::npos;
    if (!number || value < 0.001 || value > most) {
        throw UsageError(option + " must be a number of seconds from 0.001 to " +
                         std::to_string(static_cast<long long>(most)) + ", not \"" + text + "\"");
    }
    return value;
}

void CheckOutputFile(const std::string& option, const std::string& file) {
    if (file.empty()) throw UsageError(option + " needs a file name, and \"\" is none");
    if (file == "-") throw UsageError(option + " needs a file name: \"-\" (standard output) is not one");
}

void CheckDistinctFiles(const std::string& photo, const std::string& fingerprint) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path a = fs::weakly_canonical(fs::absolute(fs::u8path(photo), error), error);
    fs::path b = fs::weakly_canonical(fs::absolute(fs::u8path(fingerprint), error), error);
    // equivalent() also sees one file under two names (links, case on Windows).
    bool same = a == b || fs::equivalent(a, b, error);
    if (same) throw UsageError("--photo and --fp name the same file, " + photo + "; give each its own");
}

namespace {

// The text after "...: " in a CLI11 message.
std::string Detail(const std::string& message) {
    std::size_t colon = message.find(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// The deepest command that was parsed: "idcard read".
std::string CommandName(const CLI::App& app) {
    std::string name = app.get_name();
    for (const CLI::App* sub : app.get_subcommands()) {
        if (sub->parsed()) return name + " " + sub->get_name();
    }
    return name;
}

}  // namespace

std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error) {
    std::string message = error.what();
    std::string help = " (see " + CommandName(app) + " --help)";
    if (message.rfind("A subcommand", 0) == 0) {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + sub->get_name();
        std::vector<std::string> rest = app.remaining();
        std::string unknown =
            rest.empty() || rest[0].rfind("-", 0) == 0 ? "" : "\"" + rest[0] + "\" is not a command; ";
        return unknown + "a command is needed: one of " + names + help;
    }
    // CLI11 names this error after the command it came from.
    if (message.rfind("The following argument", 0) == 0) {
        return CommandName(app) + " does not take " + Detail(message) + help;
    }
    if (error.get_name() == "ArgumentMismatch" && message.find(" missing") != std::string::npos) {
        return message.substr(0, message.find(':')) + " needs a value" + help;
    }
    // Anything else as CLI11 words it, made a sentence.
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message + help;
}

}  // namespace idcard
