// The simulated SDK as a client sees it: a library loaded from a file, its
// entry points and control API bound by name through function pointers.
#ifndef TESTS_TERMB_TERMB_CLIENT_H
#define TESTS_TERMB_TERMB_CLIENT_H

#include <string>
#include <vector>

#include "library.h"
#include "sdk_entry_points.h"
#include "termb/termb_sim.h"

namespace termb_test {

// Every entry point and control function of one loaded simulated SDK.
struct Termb : support::SdkEntryPoints {
    explicit Termb(const std::string& path);

    support::Library module;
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
    decltype(&::simSetUnplugged) simSetUnplugged;

    // A text getter's text (raw bytes up to the NUL) for a buffer of size.
    static std::string Text(TermbTextFn fn, int size = 128);
    std::string CallLog() const;
    std::string TempDir() const;  // GetTempDir's text
    std::string ScenarioSource() const;
    std::string LastError() const;
};

// The SDK built into bin/, loaded once for the whole test program.
Termb& Sdk();

// All the entry points and control functions, by name.
const std::vector<std::string>& EntryPointNames();  // in binding order
const std::vector<std::string>& ControlNames();

// bin/ (RECOGN_BIN_DIR, else the test program's folder), with separator.
std::string BinDir();
std::string LibraryFileName();  // termb.dll / libtermb.so

// Bytes as the getters serve them, back to UTF-8 (from code page 936 on
// Windows).
std::string Utf8FromServed(const std::string& served);

}  // namespace termb_test

#endif
