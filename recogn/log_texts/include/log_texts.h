// The texts of the reader's log lines. Each line is "(IdCardReader::<method>)"
// and then its text (most texts begin with a space), then for some a path.
// The library writes them from here (reader_log.h), and the tests and the
// host tool look for them from here, so that none can drift from another.
//
// None of them may change, not even a space or a misspelling ("inited",
// "load library  failed ", "Thread Func begin"): hosts' support desks,
// log collectors and scripts search existing logs for these very bytes, and
// a line reworded would vanish from their searches.
#ifndef RECOGN_LOG_TEXTS_H
#define RECOGN_LOG_TEXTS_H

namespace recogn_log {

// The class named in every line's prefix.
inline constexpr char kClass[] = "IdCardReader";

// The format of every line: class, method, lead, text, detail.
inline constexpr char kFormat[] = "(%s::%s)%s%s%s";

// A method of the class and one text of its lines.
struct LogText {
    const char* method;
    const char* text;
};

// Init.
inline constexpr LogText kAlreadyInited{"Init", " already inited"};
inline constexpr LogText kSdkPathTooLong{"Init", " sdk path too long"};
inline constexpr LogText kLoadLibraryFailed{"Init", " load library  failed "};  // then the SDK's path
inline constexpr LogText kEntryPointMissing{"Init", " Init failed."};           // after " <member>"
inline constexpr LogText kInitCommFailed{"Init", " InitCommExt failed"};
inline constexpr LogText kInitCommOk{"Init", " InitCommExt success"};
inline constexpr LogText kDeinitInCallback{"Deinit", " cannot deinit from the detection callback"};

// The card read.
inline constexpr LogText kAuthenticateFailed{"IdCardRead", " Authenticate Failed!"};
inline constexpr LogText kReadFailed{"IdCardRead", " Read Card Info Failed!"};
inline constexpr LogText kPhotoReadFailed{"IdCardRead", " Read ID Card Photo Failed!"};
inline constexpr LogText kReadOk{"IdCardRead", " Read Card Info Success!"};
inline constexpr LogText kGetDataNotInited{"IdCardGetData", "  m_hDll is null"};

// Detection.
inline constexpr LogText kStartNotInited{"StartIdCard", "  m_hDll is null"};
inline constexpr LogText kAlreadyStarted{"StartIdCard", " idcard is already start"};
inline constexpr LogText kThreadFailed{"StartIdCard", " create thread failed"};
inline constexpr LogText kThreadBegin{"ThreadFuncIdCard", " Thread Func begin"};
inline constexpr LogText kDetected{"ThreadFuncIdCard", " detect id card!"};
inline constexpr LogText kThreadEnd{"ThreadFuncIdCard", " Thread Func end"};
inline constexpr LogText kStopped{"StopIdCard", " Stop IdCard read!"};
inline constexpr LogText kStopInCallback{"StopIdCard", " cannot stop detection from its own callback"};

// The photo and fingerprint files; each text is followed by the file's path.
inline constexpr LogText kPhotoNotRead{"IdCardGetPhoto", "id card read has no photo! "};
inline constexpr LogText kPhotoMissing{"IdCardGetPhoto", "id card image not exist! "};
inline constexpr LogText kPhotoOlderThanRead{"IdCardGetPhoto", "id card image older than the card read! "};
inline constexpr LogText kPhotoLoadFailed{"IdCardGetPhoto", " load idcard image failed "};
inline constexpr LogText kFingerprintMissing{"GetFPData", "id card FP data not exist! "};
inline constexpr LogText kFingerprintOlderThanRead{"GetFPData", "id card FP data older than the card read! "};
inline constexpr LogText kFingerprintOpenFailed{"GetFPData", "Open FP data failed! "};
inline constexpr LogText kFingerprintGrown{"GetFPData", "id card FP data larger than the size reported! "};

// The SDK reached through the helper program (recogn_helper). A fault's
// line names the call and then what went wrong.
inline constexpr LogText kUnknownSdkProcess{"Init", " unknown sdk_process setting, the sdk is loaded in-process: "};
inline constexpr LogText kSdkOtherBitness{"Init", " sdk is of another bitness, using the sdk helper: "};
// On 64-bit Windows, a 32-bit SDK and the 32-bit helper taken for it.
inline constexpr LogText kHelperChosen{"Init", " sdk helper chosen by the sdk's bitness: "};
inline constexpr LogText kHelperMissing{"Init", " sdk helper not found "};  // then the helper's path
inline constexpr LogText kHelperNotStarted{"Init", " sdk helper did not start: "};
inline constexpr LogText kHelperInitFault{"Init", " sdk helper failed: "};
inline constexpr LogText kHelperDeinitFault{"Deinit", " sdk helper failed: "};
inline constexpr LogText kHelperReadFault{"IdCardRead", " sdk helper failed: "};
inline constexpr LogText kHelperPhotoFault{"IdCardGetPhoto", " sdk helper failed: "};
inline constexpr LogText kHelperFingerprintFault{"GetFPData", " sdk helper failed: "};
// Written by the helper itself.
inline constexpr LogText kHelperBadRequest{"Helper", " malformed request from the library, the helper ends"};
inline constexpr LogText kFingerprintTooLarge{"GetFPData", "id card FP data too large for the sdk helper! "};

}  // namespace recogn_log

#endif
