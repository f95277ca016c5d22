/*
 * Inverts an affine map in closed form and measures geodesic distances on the WGS 84 ellipsoid.
 */
#include "make/control_point_fit.h"

#include <geodesic.h>

namespace orvik_make {

// Solves the 2 x 2 system by Cramer's rule once the offsets c[0] and c[3] are removed; the
// determinant must not be zero.
void InverseAffine(const Affine& a, double x, double y, double* col, double* row) {
    const double d = Determinant(a);
    const double dx = x - a.c[0], dy = y - a.c[3];
    *col = (a.c[5] * dx - a.c[2] * dy) / d;
    *row = (a.c[1] * dy - a.c[4] * dx) / d;
}

double GroundMetres(double lat1, double lon1, double lat2, double lon2) {
    static const geod_geodesic wgs84 = [] {
        geod_geodesic g;
        geod_init(&g, 6378137.0, 1 / 298.257223563);
        return g;
    }();
    double s12 = 0;
    geod_inverse(&wgs84, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
    return s12;
}

}  // namespace orvik_make
