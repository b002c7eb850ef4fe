// One log entry as written:
//   2026-12-23 14:20:01.123 INFO 12345 (IdCardReader::Init) InitCommExt success\n
#ifndef EL_LOG_LINE_H
#define EL_LOG_LINE_H

#include <cstdarg>
#include <string>

#include "system.h"

namespace el {

// The whole line, newline included. The text is formatted printf-style with
// no length limit and kept byte for byte; a format that cannot be expanded
// is written as it stands.
std::string formatLogLine(int level, const LocalTime& time, unsigned long threadId,
                          const char* format, va_list args);

}  // namespace el

#endif
