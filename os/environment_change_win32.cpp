/*
 * Changes a variable in both the process block, which ReadEnv reads, and the C runtime's copy,
 * which getenv reads.
 */
#include <windows.h>

#include <cstdlib>

#include "os/environment.h"

namespace os {

void SetEnv(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
    const std::string entry = std::string(name) + "=" + (value ? value : "");
    // An entry that ends at the equals sign removes the variable.
    _putenv(entry.c_str());
}

}  // namespace os
