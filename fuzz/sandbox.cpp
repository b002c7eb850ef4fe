#include "sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "check.h"

namespace fuzz {

namespace {
constexpr const char* kSdkDirs = "sdk/";
}

Sandbox& Sandbox::Instance() {
    static Sandbox sandbox;
    return sandbox;
}

Sandbox::Sandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/') base += '/';
    m_root = base + "recogn-fuzz-" + std::to_string(getpid()) + "/";
    std::error_code ec;
    std::filesystem::create_directories(m_root, ec);
    FUZZ_CHECK(!ec && "the scratch folder can be made");
}

Sandbox::~Sandbox() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::string Sandbox::SdkDir(std::string_view text) const {
    std::string dir = m_root + kSdkDirs;
    for (char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
        dir += kept ? c : '_';
    }
    return dir;
}

void Sandbox::ClearSdkDirs() const {
    std::error_code ec;
    std::filesystem::remove_all(m_root + kSdkDirs, ec);
}

bool WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

void LogIntoSandbox() {
    if (!std::getenv("EL_LOG")) {
        setenv("EL_LOG", (Sandbox::Instance().Root() + "el.log").c_str(), 1);
        setenv("EL_LOG_MAX_BYTES", "1048576", 1);
        setenv("EL_LOG_KEEP", "0", 1);
    }
}

}  // namespace fuzz
