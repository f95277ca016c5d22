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
