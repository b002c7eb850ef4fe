// Every line recogn logs, byte for byte as hosts and tools have always seen
// it: the other tests build their expected lines from the library's texts,
// so this table is what pins the texts themselves.
#include <gtest/gtest.h>

#include "recogn_log_lines.h"

namespace {

namespace rl = recogn_log;

// The line is an owned string, since many rows build theirs on the spot by a call or by adding a
// path. The expected text is a literal typed out in full, so a changed constant cannot change both
// sides of the comparison at once.
struct Case {
    std::string line;
    const char* expected;
};

// Spacing is part of what is pinned: two spaces in "load library  failed" and before "m_hDll",
// none between "(IdCardReader::IdCardGetPhoto)" and "id card". Tidying such a text in the library
// fails here, even though tests that build their lines from the same constants would still pass.
TEST(LogTexts, EveryLineAsWritten) {
    // The rows also fix where RecognLine puts its optional parts. The third argument lands at the
    // end, as with /x/libtermb.so. The fourth goes in right after the bracketed method name, so "
    // m_pFunGetName" gives "(IdCardReader::Init) m_pFunGetName Init failed." and has to bring its
    // own leading space. The paths are samples and are not opened.
    const Case cases[] = {
        {RecognLine("WARN", rl::kAlreadyInited), "WARN (IdCardReader::Init) already inited"},
        {RecognLine("ERROR", rl::kSdkPathTooLong), "ERROR (IdCardReader::Init) sdk path too long"},
        {RecognLine("FATAL", rl::kLoadLibraryFailed, "/x/libtermb.so"),
         "FATAL (IdCardReader::Init) load library  failed /x/libtermb.so"},
        {RecognLine("ERROR", rl::kEntryPointMissing, "", " m_pFunGetName"),
         "ERROR (IdCardReader::Init) m_pFunGetName Init failed."},
        {kInitCommFailed, "ERROR (IdCardReader::Init) InitCommExt failed"},
        {kInitOk, "INFO (IdCardReader::Init) InitCommExt success"},
        {RecognLine("ERROR", rl::kDeinitInCallback),
         "ERROR (IdCardReader::Deinit) cannot deinit from the detection callback"},
        {kAuthFailed, "ERROR (IdCardReader::IdCardRead) Authenticate Failed!"},
        {kReadFailed, "ERROR (IdCardReader::IdCardRead) Read Card Info Failed!"},
        {kPhotoFailed, "ERROR (IdCardReader::IdCardRead) Read ID Card Photo Failed!"},
        {kReadOk, "INFO (IdCardReader::IdCardRead) Read Card Info Success!"},
        {RecognLine("ERROR", rl::kGetDataNotInited), "ERROR (IdCardReader::IdCardGetData)  m_hDll is null"},
        {RecognLine("ERROR", rl::kStartNotInited), "ERROR (IdCardReader::StartIdCard)  m_hDll is null"},
        {kAlreadyStarted, "ERROR (IdCardReader::StartIdCard) idcard is already start"},
        {RecognLine("ERROR", rl::kThreadFailed), "ERROR (IdCardReader::StartIdCard) create thread failed"},
        {kThreadBegin, "INFO (IdCardReader::ThreadFuncIdCard) Thread Func begin"},
        {kDetected, "INFO (IdCardReader::ThreadFuncIdCard) detect id card!"},
        {kThreadEnd, "INFO (IdCardReader::ThreadFuncIdCard) Thread Func end"},
        {kStopped, "INFO (IdCardReader::StopIdCard) Stop IdCard read!"},
        {RecognLine("ERROR", rl::kStopInCallback),
         "ERROR (IdCardReader::StopIdCard) cannot stop detection from its own callback"},
        {kPhotoMissingAt + "/t/zp.bmp", "ERROR (IdCardReader::IdCardGetPhoto)id card image not exist! /t/zp.bmp"},
        {kPhotoLoadFailedAt + "/t/zp.bmp", "ERROR (IdCardReader::IdCardGetPhoto) load idcard image failed /t/zp.bmp"},
        {kFpMissingAt + "/t/FP.DAT", "ERROR (IdCardReader::GetFPData)id card FP data not exist! /t/FP.DAT"},
        {kFpOpenFailedAt + "/t/FP.DAT", "ERROR (IdCardReader::GetFPData)Open FP data failed! /t/FP.DAT"},
        {kPhotoNotReadAt + "/t/zp.bmp", "ERROR (IdCardReader::IdCardGetPhoto)id card read has no photo! /t/zp.bmp"},
        {kPhotoOlderAt + "/t/zp.bmp",
         "ERROR (IdCardReader::IdCardGetPhoto)id card image older than the card read! /t/zp.bmp"},
        {kFpOlderAt + "/t/FP.DAT",
         "ERROR (IdCardReader::GetFPData)id card FP data older than the card read! /t/FP.DAT"},
        {kFpGrownAt + "/t/FP.DAT",
         "ERROR (IdCardReader::GetFPData)id card FP data larger than the size reported! /t/FP.DAT"},
    };
    // EXPECT rather than ASSERT, so one run reports each differing row instead of ending at the
    // first. With a std::string on the left, the comparison is of contents, not of pointers.
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
