// The loading program's time zone: naming it in TZ must not change it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/time_zone.h"

namespace {

// What the zone in force says: the local offset at instants on both sides
// of the usual summer-time changes, and the instant of a local midnight.
std::vector<long> ZoneFigures() {
    tzset();
    std::vector<long> figures;
    for (time_t t : {time_t{946684800}, time_t{1719792000}, time_t{1735689600}}) {
        struct tm local;
        localtime_r(&t, &local);
        figures.push_back(local.tm_gmtoff);
        figures.push_back(local.tm_isdst);
    }
    struct tm midnight = {};
    midnight.tm_year = 100;
    midnight.tm_mday = 1;
    midnight.tm_isdst = -1;
    figures.push_back(static_cast<long>(mktime(&midnight)));
    return figures;
}

class SavedTz {
public:
    SavedTz() {
        if (const char* tz = std::getenv("TZ")) m_value = tz;
    }
    ~SavedTz() {
        if (m_value)
            setenv("TZ", m_value->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_value;
};

TEST(PinTimeZone, KeepsTheZoneAndLeavesTzSet) {
    SavedTz saved;
    // Unset (the system's zone file), empty (UTC), a rule string and a
    // zone by name (UTC when its file is not installed, the same before
    // and after).
    const std::vector<std::optional<std::string>> settings = {
        std::nullopt, std::string(), std::string("CET-1CEST,M3.5.0,M10.5.0/3"), std::string("America/St_Johns")};
    for (const std::optional<std::string>& setting : settings) {
        SCOPED_TRACE(setting ? "TZ=\"" + *setting + "\"" : std::string("TZ unset"));
        if (setting)
            setenv("TZ", setting->c_str(), 1);
        else
            unsetenv("TZ");
        const std::vector<long> before = ZoneFigures();
        PinTimeZone();
        const char* pinned = std::getenv("TZ");
        ASSERT_NE(pinned, nullptr);
        if (setting) {
            EXPECT_EQ(std::string(pinned), *setting);  // a zone given is left as it is
        }
        EXPECT_EQ(ZoneFigures(), before);
    }
}

}  // namespace
