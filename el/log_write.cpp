// elWriteInfo: the log entry point. Settings are read from the environment
// on every call, so they can change while the host runs.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log_line.h"
#include "log_sink.h"
#include "el/el_api.h"
#include "system.h"

namespace {

constexpr int kDefaultLevel = EL_INFO;

// EL_LOG_LEVEL: 1 to 4; anything else means the default (everything).
int levelThreshold() {
    const std::string text = el::environmentValue("EL_LOG_LEVEL");
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '4') {
        return text[0] - '0';
    }
    return kDefaultLevel;
}

// EL_LOG names the file ("-" is standard error); by default el.log beside
// the el library.
std::string destination() {
    std::string name = el::environmentValue("EL_LOG");
    if (name.empty()) {
        static const std::string fallback = el::libraryDirectory() + "el.log";
        name = fallback;
    }
    return name;
}

}  // namespace

extern "C" EL_EXPORT int EL_CALL elWriteInfo(int level, const char* format, ...) {
    try {
        if (level > levelThreshold()) {
            return 0;
        }
        const el::LocalTime now = el::localTimeNow();
        std::string line;
        va_list args;
        va_start(args, format);
        try {
            line = el::formatLogLine(level, now, el::currentThreadId(), format, args);
        } catch (...) {
            // Out of memory for a huge text: the entry is lost, the caller is not.
        }
        va_end(args);
        if (!line.empty()) {
            el::logSink().write(destination(), line);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
    return 0;
}

extern "C" EL_EXPORT int EL_CALL elGetLogPath(char* path, int size) {
    try {
        const std::string name = el::logSink().path(destination());
        const int needed = static_cast<int>(name.size()) + 1;
        if (path && size >= needed) {
            std::memcpy(path, name.c_str(), static_cast<std::size_t>(needed));
        }
        return needed;
    } catch (...) {
        return 0;  // out of memory: no answer
    }
}
