// Writes the reader's log lines: "(IdCardReader::<method>)" from the text's
// method, then lead (the member named by a missing entry point's line), its
// text, and detail (a path, when the line has one).
#ifndef RECOGN_READER_LOG_H
#define RECOGN_READER_LOG_H

#include "log_texts.h"
#include "el/el_api.h"

inline void ReaderLog(int level, const recogn_log::LogText& line, const char* detail = "", const char* lead = "") {
    elWriteInfo(level, recogn_log::kFormat, recogn_log::kClass, line.method, lead, line.text, detail);
}

#endif
