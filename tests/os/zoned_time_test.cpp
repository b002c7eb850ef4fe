// Local time with its offset from UTC, as the C runtime's time zone (TZ)
// has it, daylight saving time included.
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "os/environment.h"
#include "os/wall_clock.h"
#include "platform_util.h"

namespace {

// Sets TZ for one test and puts back what was there.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : m_saved(os::ReadEnv("TZ")) { Set(zone); }
    ~ScopedZone() { Set(m_saved ? m_saved->c_str() : nullptr); }

private:
    static void Set(const char* zone) {
        os::SetEnv("TZ", zone);
        tzset();
    }
    std::optional<std::string> m_saved;
};

}  // namespace

TEST(ZonedTimeTest, OffsetAndFieldsFollowTheZoneAndItsSummerTime) {
    // 2024-01-15 12:00:00 and 2024-07-15 12:00:00 UTC.
    const std::time_t winter = 1705320000;
    const std::time_t summer = 1721044800;
    struct Case {
        const char* zone;
        std::time_t when;
        long offsetMinutes;
        int hour, minute;
        bool summer;
    };
    const Case cases[] = {
        {"UTC0", winter, 0, 12, 0, false},        {"ABC-8", winter, 480, 20, 0, false},
        {"XYZ+3:30", winter, -210, 8, 30, false}, {"EST5EDT", winter, -300, 7, 0, false},
        {"EST5EDT", summer, -240, 8, 0, true},
    };
    for (const Case& c : cases) {
        // Wine's C runtime takes no summer time from TZ (Windows' does).
        if (c.summer && support::kWindows) continue;
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(static_cast<long long>(c.when)));
        ScopedZone zone(c.zone);
        const os::ZonedTime local = os::ZonedTimeOf(c.when);
        EXPECT_EQ(local.offsetMinutes, c.offsetMinutes);
        EXPECT_EQ(local.fields.tm_hour, c.hour);
        EXPECT_EQ(local.fields.tm_min, c.minute);
        EXPECT_EQ(local.fields.tm_mday, 15);
    }
}
