// Longitudes brought into a range: the one pair of helpers of the chart's
// projections and of the programs (toolkit/geodesy.h names them too).
#pragma once

#include <cmath>

// The longitude within [-180, 180]. remainder() is exact and takes the same
// time for any finite value, so a longitude of 1e20 wraps like 190 does.
inline double WrapLongitude(double lon) { return std::remainder(lon, 360.0); }

// lon moved by whole turns so that lon - ref lies within [-180, 180]: lon
// itself when it already does, else lon less the whole turns between them
// (exactly lon - 360 for the usual single turn; for a longitude too large
// for that to be exact, ref and the remainder). Transverse Mercator callers
// use it so that a central meridian near 180° serves longitudes on both
// sides of it.
inline double LongitudeNear(double lon, double ref) {
    const double offset = lon - ref;
    const double wrapped = std::remainder(offset, 360.0);
    if (wrapped == offset) return lon;
    return std::fabs(lon) < 1e9 ? lon - (offset - wrapped) : ref + wrapped;
}
