#include "toolkit/geodesy.h"

#include <algorithm>

namespace orvik_geodesy {

void LocalMetres(double lat, double dlat, double dlon, double* east, double* north) {
    const double a = kWgs84SemiMajorAxis, e2 = kWgs84EccentricitySquared;
    const double phi = lat * kPi / 180;
    const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
    const double n = a / std::sqrt(w), m = a * (1 - e2) / (w * std::sqrt(w));
    dlon = WrapLongitude(dlon);
    *east = dlon * kPi / 180 * n * std::cos(phi);
    *north = dlat * kPi / 180 * m;
}

double GroundDistance(double lat1, double lon1, double lat2, double lon2) {
    double east = 0, north = 0;
    LocalMetres((lat1 + lat2) / 2, lat2 - lat1, lon2 - lon1, &east, &north);
    return std::hypot(east, north);
}

DistanceBearing GreatCircle(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * kDegToRad;
    const double h = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    const double angle = 2 * std::atan2(std::sqrt(h), std::sqrt(std::max(0.0, 1 - h)));
    DistanceBearing r;
    r.nautical_miles = angle * kEarthMeanRadiusMetres / kMetresPerNauticalMile;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double bearing = std::atan2(y, x) / kDegToRad;
    if (bearing < 0) bearing += 360;
    if (bearing >= 360) bearing -= 360;
    r.bearing_true = bearing;
    return r;
}

}  // namespace orvik_geodesy
