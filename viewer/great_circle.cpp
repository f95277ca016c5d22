/*
 * Works on a sphere in radians: the haversine gives the distance, atan2 the bearing.
 */
#include "viewer/great_circle.h"

#include <cmath>

DistanceBearing GreatCircle(double lat1, double lon1, double lat2, double lon2) {
    const double rad = M_PI / 180;
    const double p1 = lat1 * rad, p2 = lat2 * rad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * rad;
    const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push h just past 1 for opposite points; the clamp avoids the root of a
    // negative.
    const double angle = 2 * std::atan2(std::sqrt(h), std::sqrt(std::max(0.0, 1 - h)));
    DistanceBearing r;
    r.nautical_miles = angle * kEarthMeanRadiusMetres / kMetresPerNauticalMile;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double bearing = std::atan2(y, x) / rad;
    if (bearing < 0) bearing += 360;
    // A tiny negative bearing plus 360 can round to exactly 360, which belongs at 0.
    if (bearing >= 360) bearing -= 360;
    r.bearing_true = bearing;
    return r;
}
