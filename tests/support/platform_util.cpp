#include "platform_util.h"

#include <cstdlib>
#include <filesystem>

#include "os/environment.h"
#include "os/library.h"
#include "os/module_folder.h"
#include "os/text.h"

namespace support {

void SetEnv(const char* name, const char* value) { os::SetEnv(name, value); }

std::string ToAnsi(const std::string& utf8) { return os::Utf8ToAnsi(utf8); }
std::string FromAnsi(const std::string& ansi) { return os::AnsiToUtf8(ansi); }
std::string LibraryFileName(const std::string& base) { return os::LibraryFileName(base); }
bool IsLoaded(const std::string& path) { return os::IsLoaded(ToAnsi(path).c_str()); }

std::string BinDir() {
    // Off Windows the test's environment may name it (a program run from
    // elsewhere); else the test programs live beside the libraries.
    if (!kWindows) {
        if (const std::optional<std::string> dir = os::ReadEnv("RECOGN_BIN_DIR")) return *dir;
    }
    const std::string folder = FromAnsi(os::ProgramFolder().value_or(""));
    return std::filesystem::u8path(folder).parent_path().u8string();
}

std::string BinFile(const std::string& name) { return BinDir() + (kWindows ? "\\" : "/") + name; }

ScopedEnv::ScopedEnv(const char* name) : m_name(name), m_saved(os::ReadEnv(name)) {}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name) { Set(value); }

ScopedEnv::~ScopedEnv() { Set(m_saved); }

void ScopedEnv::Set(const std::optional<std::string>& value) {
    SetEnv(m_name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace support
