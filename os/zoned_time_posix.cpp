/*
 * Pairs a moment's local fields with its UTC offset, turned from seconds into minutes: 19800 gives
 * 330.
 */
#include "os/wall_clock.h"

namespace os {

ZonedTime ZonedTimeOf(std::time_t when) {
    ZonedTime local{};
    localtime_r(&when, &local.fields);
    local.offsetMinutes = local.fields.tm_gmtoff / 60;
    return local;
}

}  // namespace os
