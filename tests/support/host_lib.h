// Loads the libraries the way a host does and resolves their exports.
#ifndef TESTS_SUPPORT_HOST_LIB_H
#define TESTS_SUPPORT_HOST_LIB_H

#include <string>
#include <vector>

#include "recogn/recogn.h"
#include "termb/termb_sim.h"

namespace support {

// A loaded library; unloaded when destroyed.
class Library {
public:
    Library() = default;
    // Loads from a full path (UTF-8). On Windows with
    // LOAD_WITH_ALTERED_SEARCH_PATH, so its own dependencies come from its
    // folder, as for any host that loads it by full path.
    explicit Library(const std::string& path);
    ~Library();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool ok() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const;
    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }
    void Unload();

private:
    void* m_handle = nullptr;
};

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
