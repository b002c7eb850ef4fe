#include "sdk_setting.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "os/environment.h"
#include "os/file.h"

namespace recogn_setting {
namespace {

// A settings file is a few lines; more than this is not read.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string SettingFromFile(const std::string& folder) {
    const std::string path = folder + kSettingsFile;
    std::unique_ptr<std::FILE, FileCloser> file(os::OpenFileForRead(path.c_str()));
    if (!file) return {};
    std::string text(kMaxSettingsBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    std::string value;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != kSettingName) continue;
        value = std::string(Trim(line.substr(equals + 1)));
    }
    return value;
}

}  // namespace

Source SdkProcessSetting::InForce() const {
    if (!environmentValue.empty()) return Source::Environment;
    return fileValue.empty() ? Source::Default : Source::File;
}

const std::string& SdkProcessSetting::Value() const { return environmentValue.empty() ? fileValue : environmentValue; }

bool SdkProcessSetting::Known() const { return Value().empty() || Value() == kInProcess || Value() == kHelper; }

bool SdkProcessSetting::AsksForHelper() const { return Value() == kHelper; }

SdkProcessSetting ReadSdkProcessSetting(const std::string& folder) {
    return {SettingFromFile(folder), os::ReadEnv(kEnvironmentName).value_or("")};
}

std::string HelperFileName(int sdkBits) {
#if defined(_WIN64)
    return sdkBits == 32 ? "recogn_helper.exe" : "recogn_helper64.exe";
#elif defined(_WIN32)
    (void)sdkBits;
    return "recogn_helper.exe";
#else
    (void)sdkBits;
    return "recogn_helper";
#endif
}

std::string HelperPath(const std::string& folder, int sdkBits, bool (*exists)(const std::string& path)) {
    const std::string file = HelperFileName(sdkBits);
    const std::string beside = folder + file;
    const std::string inSubfolder = folder + "recogn" + os::kSeparator + file;
    return !exists(beside) && exists(inSubfolder) ? inSubfolder : beside;
}

}  // namespace recogn_setting
