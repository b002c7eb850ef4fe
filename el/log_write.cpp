// elWriteInfo and elGetLogPath: the log's entry points. The settings are
// read once (log_settings.h); the place is chosen at the first call.
#include <cstdarg>
#include <cstring>
#include <optional>
#include <string>

#include "el/el_api.h"
#include "log_line.h"
#include "log_settings.h"
#include "log_sink.h"

extern "C" EL_EXPORT int EL_CALL elWriteInfo(int level, const char* format, ...) {
    try {
        if (level > el::Settings().level) {
            el::Sink().Prepare();
            return 0;
        }
        std::optional<el::EntryText> text;
        va_list args;
        va_start(args, format);
        try {
            text.emplace(format, args);
        } catch (...) {
            // Out of memory for a huge text: the entry is lost, the caller is not.
        }
        va_end(args);
        if (text) {
            el::Sink().Write(level, text->Data(), text->Size());
        }
    } catch (...) {
        // Logging never fails its caller.
    }
    return 0;
}

extern "C" EL_EXPORT int EL_CALL elGetLogPath(char* path, int size) {
    try {
        const std::string name = el::Sink().Path();
        const int needed = static_cast<int>(name.size()) + 1;
        if (path && size >= needed) {
            std::memcpy(path, name.c_str(), static_cast<std::size_t>(needed));
        }
        return needed;
    } catch (...) {
        return 0;  // out of memory: no answer
    }
}
