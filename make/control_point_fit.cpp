#include "make/control_point_fit.h"

#include <cmath>

#include <geodesic.h>

namespace orvik_make {
namespace {

// Solves the 3 x 3 system m z = r by Cramer's rule; false when singular.
bool Solve3(const double m[3][3], const double r[3], double z[3]) {
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double scale = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) scale = std::fmax(scale, std::fabs(m[i][j]));
    if (!(std::fabs(d) > 1e-12 * scale * scale * scale)) return false;
    for (int k = 0; k < 3; k++) {
        double c[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) c[i][j] = j == k ? r[i] : m[i][j];
        z[k] = det(c) / d;
    }
    return true;
}

}  // namespace

bool AffineFit::Fit(const std::vector<PlanePoint>& points) {
    if (points.size() < 3) return false;
    // Centred on the points' mean so that the normal equations stay well
    // conditioned with pixel numbers in the tens of thousands and plane
    // numbers in the millions.
    double mpx = 0, mpy = 0, mx = 0, my = 0;
    for (const PlanePoint& p : points) {
        mpx += p.px;
        mpy += p.py;
        mx += p.x;
        my += p.y;
    }
    const double n = static_cast<double>(points.size());
    mpx /= n;
    mpy /= n;
    mx /= n;
    my /= n;
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, rx[3] = {0, 0, 0}, ry[3] = {0, 0, 0};
    for (const PlanePoint& p : points) {
        const double v[3] = {1, p.px - mpx, p.py - mpy};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) m[i][j] += v[i] * v[j];
            rx[i] += v[i] * (p.x - mx);
            ry[i] += v[i] * (p.y - my);
        }
    }
    double a[3], b[3];
    if (!Solve3(m, rx, a) || !Solve3(m, ry, b)) return false;
    m_a[1] = a[1];
    m_a[2] = a[2];
    m_a[0] = mx + a[0] - a[1] * mpx - a[2] * mpy;
    m_b[1] = b[1];
    m_b[2] = b[2];
    m_b[0] = my + b[0] - b[1] * mpx - b[2] * mpy;
    return std::fabs(Determinant()) > 0 && std::isfinite(Determinant());
}

void AffineFit::Apply(double px, double py, double* x, double* y) const {
    *x = m_a[0] + m_a[1] * px + m_a[2] * py;
    *y = m_b[0] + m_b[1] * px + m_b[2] * py;
}

void AffineFit::Inverse(double x, double y, double* px, double* py) const {
    const double d = Determinant();
    const double dx = x - m_a[0], dy = y - m_b[0];
    *px = (m_b[2] * dx - m_a[2] * dy) / d;
    *py = (m_a[1] * dy - m_b[1] * dx) / d;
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
