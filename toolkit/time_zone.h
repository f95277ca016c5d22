// The time zone of the loading program's process.
#pragma once

// Names the zone in force in TZ when TZ is not set, so that the C library
// reads the zone's file once: with TZ unset, every mktime() and
// localtime() looks at the file again to see whether it changed, a system
// call for each date of each chart of a scan. The zone, and so every date
// shown, stays what it was.
void PinTimeZone();
