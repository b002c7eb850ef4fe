#include <time.h>

#include "os/wall_clock.h"

namespace os {

ZonedTime ZonedTimeOf(std::time_t when) {
    ZonedTime local{};
    __time64_t seconds = when;
    _localtime64_s(&local.fields, &seconds);
    // The local fields read as UTC, less the moment itself: the offset.
    std::tm copy = local.fields;
    local.offsetMinutes = static_cast<long>((_mkgmtime64(&copy) - seconds) / 60);
    return local;
}

}  // namespace os
