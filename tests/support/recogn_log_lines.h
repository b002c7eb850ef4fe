// Lines of recogn's log that the tests look for, as LogCapture gives them
// (level and text, without time and thread).
#ifndef TESTS_SUPPORT_RECOGN_LOG_LINES_H
#define TESTS_SUPPORT_RECOGN_LOG_LINES_H

#include <string>

inline const std::string kInitOk = "INFO (IdCardReader::Init) InitCommExt success";
inline const std::string kReadOk = "INFO (IdCardReader::IdCardRead) Read Card Info Success!";
inline const std::string kAuthFailed = "ERROR (IdCardReader::IdCardRead) Authenticate Failed!";
inline const std::string kReadFailed = "ERROR (IdCardReader::IdCardRead) Read Card Info Failed!";
inline const std::string kPhotoFailed = "ERROR (IdCardReader::IdCardRead) Read ID Card Photo Failed!";
inline const std::string kThreadBegin = "INFO (IdCardReader::ThreadFuncIdCard) Thread Func begin";
inline const std::string kThreadEnd = "INFO (IdCardReader::ThreadFuncIdCard) Thread Func end";
inline const std::string kDetected = "INFO (IdCardReader::ThreadFuncIdCard) detect id card!";
inline const std::string kStopped = "INFO (IdCardReader::StopIdCard) Stop IdCard read!";
inline const std::string kAlreadyStarted = "ERROR (IdCardReader::StartIdCard) idcard is already start";


// Lines that end in the file's path: the text before it.
inline const std::string kPhotoMissingAt = "ERROR (IdCardReader::IdCardGetPhoto)id card image not exist! ";
inline const std::string kPhotoNotReadAt = "ERROR (IdCardReader::IdCardGetPhoto)id card read has no photo! ";
inline const std::string kPhotoOlderAt = "ERROR (IdCardReader::IdCardGetPhoto)id card image older than the card read! ";
inline const std::string kFpMissingAt = "ERROR (IdCardReader::GetFPData)id card FP data not exist! ";
inline const std::string kFpOlderAt = "ERROR (IdCardReader::GetFPData)id card FP data older than the card read! ";
inline const std::string kFpGrownAt = "ERROR (IdCardReader::GetFPData)id card FP data larger than the size reported! ";

#endif
