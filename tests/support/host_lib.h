// The exports of recogn and of the simulated SDK's control API, resolved
// from libraries loaded the way a host loads them.
#ifndef TESTS_SUPPORT_HOST_LIB_H
#define TESTS_SUPPORT_HOST_LIB_H

#include <string>
#include <vector>

#include "library.h"
#include "recogn.h"
#include "termb/termb_sim.h"

namespace support {

// The eight exports of a loaded recogn library.
struct RecognApi {
    explicit RecognApi(const Library& lib);
    bool complete() const;
    PFN_InitIdCard InitIdCard;
    PFN_DeinitIdCard DeinitIdCard;
    PFN_ReadIdCard ReadIdCard;
    PFN_GetIdCardData GetIdCardData;
    PFN_DiscernIdCard DiscernIdCard;
    PFN_StopIdCardDiscern StopIdCardDiscern;
    PFN_GetIdCardPhoto GetIdCardPhoto;
    PFN_GetIdcardFPData GetIdcardFPData;

    // The field as text (without its NUL), or "<-1>" when the call says -1;
    // checks that the size query and the copy agree.
    std::string Field(int index) const;
};

// The control API of a loaded simulated SDK.
struct SimApi {
    explicit SimApi(const Library& lib);
    bool complete() const;
    decltype(&simReset) Reset;
    decltype(&simLoadScenario) LoadScenario;
    decltype(&simPlaceCard) PlaceCard;
    decltype(&simSetResult) SetResult;
    decltype(&simSetText) SetText;
    decltype(&simClearOverride) ClearOverride;
    decltype(&simSetDelay) SetDelay;
    decltype(&simGetCallLog) GetCallLogRaw;
    decltype(&simClearCallLog) ClearCallLog;
    decltype(&simGetTempDir) GetTempDirRaw;
    decltype(&simPortOpenCount) PortOpenCount;

    // The call log as one entry per call.
    std::vector<std::string> CallLog() const;
    std::string TempDir() const;  // UTF-8
};

}  // namespace support

#endif
