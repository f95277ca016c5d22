// The commands' geodesy: longitudes brought into a range, distances on the
// ground, one value of pi (the projection formulas' own). Pure numerics,
// used by the commands, the viewer and the export writers.
#pragma once

#include <cmath>

#include "georef/wgs84.h"

namespace orvik_geodesy {

// The longitude within [-180, 180]. remainder() is exact and takes the same
// time for any finite value, so a longitude of 1e20 wraps like 190 does.
inline double WrapLongitude(double lon) { return std::remainder(lon, 360.0); }

// The longitude within half a turn of ref: lon itself when it is already,
// else lon less the whole turns between them (exactly lon - 360 for the
// usual single turn; for a longitude too large for that to be exact, ref
// and the remainder).
inline double LongitudeNear(double lon, double ref) {
    const double offset = lon - ref;
    const double wrapped = std::remainder(offset, 360.0);
    if (wrapped == offset) return lon;
    return std::fabs(lon) < 1e9 ? lon - (offset - wrapped) : ref + wrapped;
}

constexpr double kMetresPerNauticalMile = 1852.0;

// East and north metres of a small step (dlat, dlon degrees) at latitude
// lat, from the WGS 84 ellipsoid's local radii; dlon is taken the short way
// round.
void LocalMetres(double lat, double dlat, double dlon, double* east, double* north);

// Metres between two nearby WGS 84 positions (local ellipsoid radii at
// their middle latitude): for the checks of georeferences, where the points
// are metres apart.
double GroundDistance(double lat1, double lon1, double lat2, double lon2);

// A navigator's distance and bearing between two positions is the
// viewer's measure on the ellipsoid (viewer/sea_measure.h, GeographicLib).

}  // namespace orvik_geodesy
