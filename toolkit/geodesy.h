// The commands' geodesy: longitudes brought into a range, distances on the
// ground, one value of pi (the projection formulas' own). Pure numerics,
// used by the commands, the viewer and the export writers.
#pragma once

#include <cmath>

#include "georef/longitude.h"
#include "georef/wgs84.h"

namespace orvik_geodesy {

// WrapLongitude and LongitudeNear: the chart's own (georef/longitude.h).
using ::LongitudeNear;
using ::WrapLongitude;

constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kEarthMeanRadiusMetres = 6371008.8;

// East and north metres of a small step (dlat, dlon degrees) at latitude
// lat, from the WGS 84 ellipsoid's local radii; dlon is taken the short way
// round.
void LocalMetres(double lat, double dlat, double dlon, double* east, double* north);

// Metres between two nearby WGS 84 positions (local ellipsoid radii at
// their middle latitude): for the checks of georeferences, where the points
// are metres apart.
double GroundDistance(double lat1, double lon1, double lat2, double lon2);

struct DistanceBearing {
    double nautical_miles = 0;
    double bearing_true = 0;  // degrees clockwise from true north, [0, 360)
};

// Great-circle distance (haversine, on a sphere of the Earth's mean radius)
// and the initial true bearing from the first position to the second, as a
// chart user measures them across a chart.
DistanceBearing GreatCircle(double lat1, double lon1, double lat2, double lon2);

}  // namespace orvik_geodesy
