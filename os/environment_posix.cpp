/*
 * Copies a variable out of the environment, so later changes do not affect the result; unset gives
 * nullopt, set but empty gives an empty string.
 */
#include <cstdlib>

#include "os/environment.h"

namespace os {

std::optional<std::string> ReadEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace os
