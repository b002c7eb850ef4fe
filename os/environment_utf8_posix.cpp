#include "os/environment.h"

namespace os {

// The narrow encoding is UTF-8 here.
std::optional<std::string> ReadEnvUtf8(const char* name) { return ReadEnv(name); }

}  // namespace os
