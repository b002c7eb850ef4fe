/*
 * Sets a variable, replacing an old value, or removes it when value is null.
 */
#include <cstdlib>

#include "os/environment.h"

namespace os {

void SetEnv(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace os
