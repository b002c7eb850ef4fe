/*
 * Reads a variable as UTF-8 from the UTF-16 process block, whatever the ANSI code page.
 */
#include "environment_wide.h"
#include "os/environment.h"

namespace os {

std::optional<std::string> ReadEnvUtf8(const char* name) { return detail::ReadEnvIn(name, CP_UTF8); }

}  // namespace os
