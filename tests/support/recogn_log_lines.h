// Lines of recogn's log that the tests look for, as LogCapture gives them
// (level and text, without time and thread), made from the library's own
// texts.
#ifndef TESTS_SUPPORT_RECOGN_LOG_LINES_H
#define TESTS_SUPPORT_RECOGN_LOG_LINES_H

#include <string>

#include "log_texts.h"

// "LEVEL (IdCardReader::Method)" + lead + text + detail.
inline std::string RecognLine(const char* level, const recogn_log::LogText& line, const std::string& detail = "",
                              const std::string& lead = "") {
    return std::string(level) + " (" + recogn_log::kClass + "::" + line.method + ")" + lead + line.text + detail;
}

// The start of every line a method writes at a level: "ERROR (IdCardReader::Deinit)".
inline std::string RecognPrefix(const char* level, const char* method) {
    return std::string(level) + " (" + recogn_log::kClass + "::" + method + ")";
}

inline const std::string kInitOk = RecognLine("INFO", recogn_log::kInitCommOk);
inline const std::string kInitCommFailed = RecognLine("ERROR", recogn_log::kInitCommFailed);
inline const std::string kReadOk = RecognLine("INFO", recogn_log::kReadOk);
inline const std::string kAuthFailed = RecognLine("ERROR", recogn_log::kAuthenticateFailed);
inline const std::string kReadFailed = RecognLine("ERROR", recogn_log::kReadFailed);
inline const std::string kPhotoFailed = RecognLine("ERROR", recogn_log::kPhotoReadFailed);
inline const std::string kThreadBegin = RecognLine("INFO", recogn_log::kThreadBegin);
inline const std::string kThreadEnd = RecognLine("INFO", recogn_log::kThreadEnd);
inline const std::string kDetected = RecognLine("INFO", recogn_log::kDetected);
inline const std::string kStopped = RecognLine("INFO", recogn_log::kStopped);
inline const std::string kAlreadyStarted = RecognLine("ERROR", recogn_log::kAlreadyStarted);

// Lines that end in the file's path: the text before it.
inline const std::string kPhotoMissingAt = RecognLine("ERROR", recogn_log::kPhotoMissing);
inline const std::string kPhotoNotReadAt = RecognLine("ERROR", recogn_log::kPhotoNotRead);
inline const std::string kPhotoOlderAt = RecognLine("ERROR", recogn_log::kPhotoOlderThanRead);
inline const std::string kPhotoLoadFailedAt = RecognLine("ERROR", recogn_log::kPhotoLoadFailed);
inline const std::string kFpMissingAt = RecognLine("ERROR", recogn_log::kFingerprintMissing);
inline const std::string kFpOlderAt = RecognLine("ERROR", recogn_log::kFingerprintOlderThanRead);
inline const std::string kFpOpenFailedAt = RecognLine("ERROR", recogn_log::kFingerprintOpenFailed);
inline const std::string kFpGrownAt = RecognLine("ERROR", recogn_log::kFingerprintGrown);

#endif
