/*
 * Reads a variable in the ANSI code page, with name and value converted alike.
 */
#include "environment_wide.h"
#include "os/environment.h"

namespace os {

std::optional<std::string> ReadEnv(const char* name) { return detail::ReadEnvIn(name, CP_ACP); }

}  // namespace os
