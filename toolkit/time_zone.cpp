#include "toolkit/time_zone.h"

#include <cstdlib>
#include <string>

namespace {
// Where the C library finds the zone when TZ is not set.
constexpr const char* kDefaultZoneFile = "/etc/localtime";
}  // namespace

void PinTimeZone() {
    // The leading colon says "a zone file", as for the default; a missing
    // file means UTC in both forms.
    if (std::getenv("TZ") == nullptr) setenv("TZ", (std::string(":") + kDefaultZoneFile).c_str(), 0);
}
