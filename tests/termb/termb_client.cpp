#include "termb_client.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <stdexcept>

namespace termb_test {

#ifdef _WIN32
Module::Module(const std::string& path)
    : m_handle(reinterpret_cast<void*>(LoadLibraryA(path.c_str()))) {}
Module::~Module() {
    if (m_handle) FreeLibrary(static_cast<HMODULE>(m_handle));
}
void* Module::symbol(const char* name) const {
    return m_handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name))
                    : nullptr;
}
#else
Module::Module(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
Module::~Module() {
    if (m_handle) dlclose(m_handle);
}
void* Module::symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }
#endif

Termb::Termb(const std::string& path) : module(path) {
    if (!module.loaded()) throw std::runtime_error("cannot load " + path);
#define TERMB_BIND(name) name = module.get<decltype(name)>(#name)
    TERMB_BIND(InitCommExt); TERMB_BIND(CloseComm); TERMB_BIND(Authenticate);
    TERMB_BIND(GetBmpPhotoExt); TERMB_BIND(getSexCode); TERMB_BIND(getNationCode);
    TERMB_BIND(getBirthYear); TERMB_BIND(getBirthMon); TERMB_BIND(getBirthDay);
    TERMB_BIND(getVisaTimes); TERMB_BIND(getCardType); TERMB_BIND(Read_Content);
    TERMB_BIND(GetSAMID); TERMB_BIND(GetTempDir); TERMB_BIND(getName); TERMB_BIND(getSex);
    TERMB_BIND(getNation); TERMB_BIND(getBirthdate); TERMB_BIND(getAddress);
    TERMB_BIND(getIDNum); TERMB_BIND(getIssue); TERMB_BIND(getEffectedDate);
    TERMB_BIND(getExpiredDate); TERMB_BIND(getEnName); TERMB_BIND(getCnName);
    TERMB_BIND(getPassNum); TERMB_BIND(InitComm); TERMB_BIND(SetTempDir);
    TERMB_BIND(GetBmpPhoto); TERMB_BIND(getBMPPhotoBase64); TERMB_BIND(getJPGPhotoBase64);
    TERMB_BIND(getFPDataBase64); TERMB_BIND(SetPhotoJPGPathName);
    TERMB_BIND(simReset); TERMB_BIND(simLoadScenario); TERMB_BIND(simPlaceCard);
    TERMB_BIND(simSetResult); TERMB_BIND(simSetText); TERMB_BIND(simClearOverride);
    TERMB_BIND(simSetDelay); TERMB_BIND(simGetCallLog); TERMB_BIND(simClearCallLog);
    TERMB_BIND(simGetTempDir); TERMB_BIND(simPortOpenCount); TERMB_BIND(simSetClock);
    TERMB_BIND(simGetScenarioSource); TERMB_BIND(simGetLastError);
#undef TERMB_BIND
}

std::string Termb::text(TermbTextFn fn, int size) {
    std::vector<char> buf(static_cast<std::size_t>(size) + 1, '\0');
    fn(buf.data(), size);
    return buf.data();
}

namespace {
// The control API's "copy at most size-1 bytes, return the length" texts.
std::string whole(int (*fn)(char*, int)) {
    std::string out(static_cast<std::size_t>(fn(nullptr, 0)) + 1, '\0');
    out.resize(static_cast<std::size_t>(fn(out.data(), static_cast<int>(out.size()))));
    return out;
}
}  // namespace

std::string Termb::callLog() const { return whole(simGetCallLog); }
std::string Termb::tempDir() const { return text(GetTempDir); }
std::string Termb::scenarioSource() const { return whole(simGetScenarioSource); }
std::string Termb::lastError() const { return whole(simGetLastError); }

Termb& sdk() {
    static Termb termb(binDir() + libraryFileName());
    return termb;
}

const std::vector<std::string>& entryPointNames() {
    static const std::vector<std::string> names{
        "InitComm", "InitCommExt", "CloseComm", "Authenticate", "Read_Content", "ReadContent",
        "GetSAMID", "GetSAMIDEx", "GetBmpPhoto", "GetBmpPhotoExt", "Reset_SAM", "GetSAMStatus",
        "GetCardInfo", "SetTempDir", "GetTempDir", "SetPhotoJPGPathName", "GetPhotoJPGPathName",
        "getName", "getSex", "getSexCode", "getNation", "getNationCode", "getBirthdate",
        "getBirthYear", "getBirthMon", "getBirthDay", "getAddress", "getIDNum", "getIssue",
        "getEffectedDate", "getExpiredDate", "getEnName", "getCnName", "getPassNum",
        "getVisaTimes", "getBMPPhotoBase64", "getJPGPhotoBase64", "getFPDataBase64",
        "DecodeIDBaseMsg", "DecodeGCBaseMsg", "getCardType"};
    return names;
}

const std::vector<std::string>& controlNames() {
    static const std::vector<std::string> names{
        "simReset", "simLoadScenario", "simPlaceCard", "simSetResult", "simSetText",
        "simClearOverride", "simSetDelay", "simGetCallLog", "simClearCallLog", "simGetTempDir",
        "simPortOpenCount", "simSetClock", "simGetScenarioSource", "simGetLastError"};
    return names;
}

#ifdef _WIN32
std::string binDir() {
    std::string dir;
    if (const char* env = std::getenv("RECOGN_BIN_DIR")) {
        dir = env;
        if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;  // a Unix path under Wine
    } else {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        dir.assign(path, n);
        dir.erase(dir.find_last_of("\\/"));
    }
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    return dir.back() == '\\' ? dir : dir + '\\';
}

std::string libraryFileName() { return "termb.dll"; }

std::string utf8FromServed(const std::string& served) {
    int n = MultiByteToWideChar(936, 0, served.data(), static_cast<int>(served.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(936, 0, served.data(), static_cast<int>(served.size()), wide.data(), n);
    int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}
#else
std::string binDir() {
    std::string dir;
    if (const char* env = std::getenv("RECOGN_BIN_DIR")) {
        dir = env;
    } else {
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        dir.assign(path, n > 0 ? static_cast<std::size_t>(n) : 0);
        dir.erase(dir.rfind('/'));
    }
    return dir.back() == '/' ? dir : dir + '/';
}

std::string libraryFileName() { return "libtermb.so"; }

std::string utf8FromServed(const std::string& served) { return served; }
#endif

}  // namespace termb_test
