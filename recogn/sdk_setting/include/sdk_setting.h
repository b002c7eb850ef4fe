// Where the library runs the reader SDK, as its settings ask: the
// sdk_process key of recogn.ini beside the library and the environment
// variable RECOGN_SDK_PROCESS, which wins. One reading of them for the
// library, which acts on it, and for idcard doctor, which says it: the tool
// reaches the library only through its exports and so cannot ask it.
#ifndef RECOGN_SDK_SETTING_H
#define RECOGN_SDK_SETTING_H

#include <string>

namespace recogn_setting {

inline constexpr char kSettingsFile[] = "recogn.ini";
inline constexpr char kSettingName[] = "sdk_process";
inline constexpr char kEnvironmentName[] = "RECOGN_SDK_PROCESS";
inline constexpr char kInProcess[] = "in-process";
inline constexpr char kHelper[] = "helper";

enum class Source {
    Default,      // neither says anything
    File,         // sdk_process in recogn.ini
    Environment,  // RECOGN_SDK_PROCESS
};

struct SdkProcessSetting {
    std::string fileValue;         // sdk_process in recogn.ini; empty when neither the file nor the key is there
    std::string environmentValue;  // RECOGN_SDK_PROCESS; empty when not set

    // The one in force: the environment's when it says anything, else the file's.
    Source InForce() const;
    const std::string& Value() const;
    // "in-process", "helper" or nothing; any other value is taken as in-process.
    bool Known() const;
    bool AsksForHelper() const;
};

// Reads both for a library in folder (its path with the trailing separator,
// in the system's narrow encoding, as the library has it). recogn.ini holds
// plain key=value lines; '#' starts a comment line; the last line with the
// key counts; only the first 64 KiB are read.
SdkProcessSetting ReadSdkProcessSetting(const std::string& folder);

// The helper program's file name for an SDK of sdkBits (32, 64, 0 when its
// header tells none): recogn_helper.exe, recogn_helper. A 64-bit Windows
// library has two: the 32-bit recogn_helper.exe, for the 32-bit SDK it
// cannot load itself, and recogn_helper64.exe for a 64-bit one.
std::string HelperFileName(int sdkBits);

// Where the helper lies for a library in folder (with its trailing
// separator): beside it, else in its subfolder recogn/, where an installed
// system keeps programs out of its shared-library folder; when neither has
// it, the place beside it is named. exists answers for a path in folder's
// encoding (the library's narrow one, the tool's UTF-8).
std::string HelperPath(const std::string& folder, int sdkBits, bool (*exists)(const std::string& path));

}  // namespace recogn_setting

#endif
