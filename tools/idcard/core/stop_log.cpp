// The tool's own line in the library's log when a command is ended from
// outside.
#include "el/el_api.h"
#include "idcard/stop_log.h"

namespace idcard {

void LogEnded(const std::string& command, const std::string& request) {
    elWriteInfo(EL_INFO, "idcard %s ended on %s: detection stopped, library deinitialised", command.c_str(),
                request.c_str());
}

}  // namespace idcard
