/*
 * Solves the inverse geodesic problem, then converts the metres to nautical miles and the starting
 * azimuth to a course.
 */
#include "viewer/sea_measure.h"

#include <cmath>

#include <GeographicLib/Geodesic.hpp>

#include "toolkit/geodesy.h"

SeaMeasure MeasureOnEllipsoid(double lat1, double lon1, double lat2, double lon2) {
    double metres = 0, azimuth1 = 0, azimuth2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres, azimuth1, azimuth2);
    SeaMeasure m;
    m.metres = metres;
    m.nautical_miles = metres / orvik_geodesy::kMetresPerNauticalMile;
    // GeographicLib gives (-180, 180].
    m.bearing_true = azimuth1 < 0 ? azimuth1 + 360 : azimuth1;
    // An azimuth such as -1e-15 plus 360 rounds to exactly 360, which must become 0.
    if (m.bearing_true >= 360) m.bearing_true -= 360;
    return m;
}
