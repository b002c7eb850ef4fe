/*
 * Looks up the exports of the library and of the simulated SDK by name and keeps them as function
 * pointers, so that tests call both as a host would. The constructors look up everything but
 * report nothing, so complete() has to be checked before the first call: the other methods call
 * through the pointers unchecked. Field, CallLog and TempDir wrap exports that are called twice,
 * first with a null buffer for the size and then with a real one. The pointers are usable only
 * while the library stays loaded.
 */
#include "host_lib.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform_util.h"

namespace support {

// The names are plain strings that the compiler cannot check, and case counts: GetIdcardFPData has
// a small c, unlike its neighbours.
RecognApi::RecognApi(const Library& lib)
    : InitIdCard(lib.Get<PFN_InitIdCard>("InitIdCard")),
      DeinitIdCard(lib.Get<PFN_DeinitIdCard>("DeinitIdCard")),
      ReadIdCard(lib.Get<PFN_ReadIdCard>("ReadIdCard")),
      GetIdCardData(lib.Get<PFN_GetIdCardData>("GetIdCardData")),
      DiscernIdCard(lib.Get<PFN_DiscernIdCard>("DiscernIdCard")),
      StopIdCardDiscern(lib.Get<PFN_StopIdCardDiscern>("StopIdCardDiscern")),
      GetIdCardPhoto(lib.Get<PFN_GetIdCardPhoto>("GetIdCardPhoto")),
      GetIdcardFPData(lib.Get<PFN_GetIdcardFPData>("GetIdcardFPData")) {}

bool RecognApi::complete() const {
    return InitIdCard && DeinitIdCard && ReadIdCard && GetIdCardData && DiscernIdCard && StopIdCardDiscern &&
           GetIdCardPhoto && GetIdcardFPData;
}

std::string RecognApi::Field(int index) const {
    int size = GetIdCardData(index, nullptr);
    // The brackets keep this apart from a field whose text really is "-1".
    if (size == -1) return "<-1>";
    // Returns early because the code below uses size - 1 as an index and a length, which would
    // wrap around for 0.
    if (size <= 0) {
        ADD_FAILURE() << "index " << index << ": size " << size;
        return "<bad size>";
    }
    // One spare byte with a marker shows that the copy writes exactly size bytes.
    std::vector<char> buf(static_cast<std::size_t>(size) + 1, '\x7F');
    // For "NAME" the size is 5 and the buffer 6: the NUL must be at index 4 and the marker still
    // at 5.
    int copied = GetIdCardData(index, buf.data());
    EXPECT_EQ(copied, size) << "index " << index;
    EXPECT_EQ(buf[static_cast<std::size_t>(size) - 1], '\0') << "index " << index;
    EXPECT_EQ(buf[static_cast<std::size_t>(size)], '\x7F') << "index " << index;
    return std::string(buf.data(), static_cast<std::size_t>(size) - 1);
}

// decltype takes each signature from the SDK's own declaration without evaluating it, so the tests
// need not link against the simulator.
SimApi::SimApi(const Library& lib)
    : Reset(lib.Get<decltype(&simReset)>("simReset")),
      LoadScenario(lib.Get<decltype(&simLoadScenario)>("simLoadScenario")),
      PlaceCard(lib.Get<decltype(&simPlaceCard)>("simPlaceCard")),
      SetResult(lib.Get<decltype(&simSetResult)>("simSetResult")),
      SetText(lib.Get<decltype(&simSetText)>("simSetText")),
      ClearOverride(lib.Get<decltype(&simClearOverride)>("simClearOverride")),
      SetDelay(lib.Get<decltype(&simSetDelay)>("simSetDelay")),
      GetCallLogRaw(lib.Get<decltype(&simGetCallLog)>("simGetCallLog")),
      ClearCallLog(lib.Get<decltype(&simClearCallLog)>("simClearCallLog")),
      GetTempDirRaw(lib.Get<decltype(&simGetTempDir)>("simGetTempDir")),
      PortOpenCount(lib.Get<decltype(&simPortOpenCount)>("simPortOpenCount")) {}

bool SimApi::complete() const {
    return Reset && LoadScenario && PlaceCard && SetResult && SetText && ClearOverride && SetDelay && GetCallLogRaw &&
           ClearCallLog && GetTempDirRaw && PortOpenCount;
}

std::vector<std::string> SimApi::CallLog() const {
    // This length leaves out the terminator, unlike that of GetIdCardData, so one byte is added
    // for the copy and cut off afterwards.
    int n = GetCallLogRaw(nullptr, 0);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    GetCallLogRaw(&text[0], n + 1);
    text.resize(static_cast<std::size_t>(n));
    std::vector<std::string> calls;
    std::istringstream in(text);
    // An empty log gives an empty list, and a newline at the end adds no blank entry.
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

std::string SimApi::TempDir() const {
    int n = GetTempDirRaw(nullptr, 0);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    GetTempDirRaw(&text[0], n + 1);
    text.resize(static_cast<std::size_t>(n));
    // The simulator answers in the ANSI code page, while the fixture builds its paths from UTF-8.
    return FromAnsi(text);
}

}  // namespace support
