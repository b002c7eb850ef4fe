// The tool's line in the library's log when a command was ended from
// outside (os/stop_signals.h).
#ifndef IDCARD_STOP_LOG_H
#define IDCARD_STOP_LOG_H

#include <string>

namespace idcard {

// Writes e.g. "idcard watch ended on SIGTERM: detection stopped, library
// deinitialised". Call it after the session has ended.
void LogEnded(const std::string& command, const std::string& request);

}  // namespace idcard

#endif
