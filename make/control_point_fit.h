// Least-squares affine maps between image pixels and a plane, and ground
// distances on WGS 84.
#pragma once

#include <vector>

namespace orvik_make {

struct PlanePoint {
    double px = 0, py = 0;  // image pixel
    double x = 0, y = 0;    // plane, metres
};

// x = a0 + a1 px + a2 py, y = b0 + b1 px + b2 py.
class AffineFit {
public:
    // False for fewer than three points or points on one line.
    bool Fit(const std::vector<PlanePoint>& points);
    void Apply(double px, double py, double* x, double* y) const;
    void Inverse(double x, double y, double* px, double* py) const;
    // Plane area of one pixel, signed.
    double Determinant() const { return m_a[1] * m_b[2] - m_a[2] * m_b[1]; }
    const double* a() const { return m_a; }
    const double* b() const { return m_b; }

private:
    double m_a[3] = {0, 1, 0};
    double m_b[3] = {0, 0, 1};
};

// Geodesic distance in metres between two WGS 84 positions (PROJ's
// implementation of Karney's algorithm).
double GroundMetres(double lat1, double lon1, double lat2, double lon2);

}  // namespace orvik_make
