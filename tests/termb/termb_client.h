// The simulated SDK as a client sees it: a library loaded from a file, its
// entry points and control API bound by name through function pointers.
#ifndef TESTS_TERMB_TERMB_CLIENT_H
#define TESTS_TERMB_TERMB_CLIENT_H

#include <string>
#include <vector>

#include "recogn/platform/termb_api.h"
#include "termb/termb.h"
#include "termb/termb_sim.h"

namespace termb_test {

// A loaded library, unloaded when destroyed.
class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    void* symbol(const char* name) const;
    template <class Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(symbol(name)));
    }

private:
    void* m_handle = nullptr;
};

// Every entry point and control function of one loaded simulated SDK.
struct Termb {
    explicit Termb(const std::string& path);

    Module module;
    // As the recogn library binds them.
    TermbIntFn InitCommExt, CloseComm, Authenticate, GetBmpPhotoExt;
    TermbIntFn getSexCode, getNationCode, getBirthYear, getBirthMon, getBirthDay, getVisaTimes,
        getCardType;
    TermbReadFn Read_Content;
    TermbBufFn GetSAMID;
    TermbTextFn GetTempDir, getName, getSex, getNation, getBirthdate, getAddress, getIDNum,
        getIssue, getEffectedDate, getExpiredDate, getEnName, getCnName, getPassNum;
    // The others, as termb.h declares them.
    decltype(&::InitComm) InitComm;
    decltype(&::SetTempDir) SetTempDir;
    decltype(&::GetBmpPhoto) GetBmpPhoto;
    decltype(&::getBMPPhotoBase64) getBMPPhotoBase64;
    decltype(&::getJPGPhotoBase64) getJPGPhotoBase64;
    decltype(&::getFPDataBase64) getFPDataBase64;
    decltype(&::SetPhotoJPGPathName) SetPhotoJPGPathName;
    // Control API.
    decltype(&::simReset) simReset;
    decltype(&::simLoadScenario) simLoadScenario;
    decltype(&::simPlaceCard) simPlaceCard;
    decltype(&::simSetResult) simSetResult;
    decltype(&::simSetText) simSetText;
    decltype(&::simClearOverride) simClearOverride;
    decltype(&::simSetDelay) simSetDelay;
    decltype(&::simGetCallLog) simGetCallLog;
    decltype(&::simClearCallLog) simClearCallLog;
    decltype(&::simGetTempDir) simGetTempDir;
    decltype(&::simPortOpenCount) simPortOpenCount;
    decltype(&::simSetClock) simSetClock;
    decltype(&::simGetScenarioSource) simGetScenarioSource;
    decltype(&::simGetLastError) simGetLastError;

    // A text getter's text (raw bytes up to the NUL) for a buffer of size.
    static std::string text(TermbTextFn fn, int size = 128);
    std::string callLog() const;
    std::string tempDir() const;  // GetTempDir's text
    std::string scenarioSource() const;
    std::string lastError() const;
};

// The SDK built into bin/, loaded once for the whole test program.
Termb& sdk();

// All the entry points and control functions, by name.
const std::vector<std::string>& entryPointNames();  // the 41, in binding order
const std::vector<std::string>& controlNames();

// bin/ (RECOGN_BIN_DIR, else the test program's folder), with separator.
std::string binDir();
std::string libraryFileName();  // termb.dll / libtermb.so

// Bytes as the getters serve them, back to UTF-8 (from code page 936 on
// Windows).
std::string utf8FromServed(const std::string& served);

}  // namespace termb_test

#endif
