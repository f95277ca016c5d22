/*
 * Turns small steps in latitude and longitude into metres with the ellipsoid's two local radii,
 * and takes a distance as the hypotenuse of the two.
 */
#include "toolkit/geodesy.h"

#include <algorithm>

namespace orvik_geodesy {

void LocalMetres(double lat, double dlat, double dlon, double* east, double* north) {
    const double a = kWgs84SemiMajorAxis, e2 = kWgs84EccentricitySquared;
    const double phi = lat * kPi / 180;
    const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
    // At the equator w is 1, so n is a and m is a * (1 - e2).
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

}  // namespace orvik_geodesy
