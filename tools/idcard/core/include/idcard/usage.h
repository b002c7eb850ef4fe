// A wrong command line, told as a sentence: the values CLI11 hands over as
// text checked here, and CLI11's own errors reworded.
#ifndef IDCARD_USAGE_H
#define IDCARD_USAGE_H

#include <stdexcept>
#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace idcard {

// Thrown by the checks below; what() is the sentence, without "idcard: ".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --count: a whole number of 1 or more.
int ParseCount(const std::string& option, const std::string& text);
// --port: a port number, 0 to 65535 (0: any free port).
int ParsePort(const std::string& option, const std::string& text);
// --timeout: seconds, from 0.001 up to `most`.
double ParseSeconds(const std::string& option, const std::string& text, double most);
// --photo / --fp: a file name; "-" (standard output) and "" are refused.
void CheckOutputFile(const std::string& option, const std::string& file);
// --photo and --fp must not name the same file.
void CheckDistinctFiles(const std::string& photo, const std::string& fingerprint);

// CLI11's error on parsing `app` as a sentence.
std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error);

}  // namespace idcard

#endif
