// The plane of a chart's own projection formulas (WGS 84 constants:
// Mercator with radius 0.9996 a and y = 0 on the reference parallel,
// Transverse Mercator with scale 1 on the central meridian), and the affine
// map from chart pixels into it.
#pragma once

#include <vector>

namespace orvik_export {

struct ChartPlane {
    enum class Kind { kMercator, kTransverseMercator };
    Kind kind = Kind::kMercator;
    double lat0 = 0;  // Mercator: the parallel where y = 0
    double lon0 = 0;  // Mercator: where x = 0; Transverse Mercator: central meridian

    // Degrees to metres. The longitude difference is taken within one turn
    // of lon0, so that a chart across 180 degrees stays in one piece.
    void Forward(double lat, double lon, double* x, double* y) const;
    void Inverse(double x, double y, double* lat, double* lon) const;

    // Mercator false northing that puts y = 0 on lat0 in a Mercator with the
    // origin on the equator and scale 0.9996.
    double MercatorFalseNorthing() const;
};

// x_plane = c[0] + c[1] * col + c[2] * row; y_plane = c[3] + c[4] * col + c[5] * row.
struct Affine {
    double c[6] = {0, 1, 0, 0, 0, 1};
    void Apply(double col, double row, double* x, double* y) const {
        *x = c[0] + c[1] * col + c[2] * row;
        *y = c[3] + c[4] * col + c[5] * row;
    }
    // No rotation or shear: a pixel scale and a tie point describe it.
    bool IsAxisAligned(double width, double height) const;

};

struct PlanePoint {
    double col = 0, row = 0;  // chart pixel
    double x = 0, y = 0;      // plane metres
};

// Least-squares affine through the points (at least three, not on a line).
// False when they do not determine one.
bool FitAffine(const std::vector<PlanePoint>& points, Affine* out);

// The least-squares fit without rotation or shear (x from the column
// alone, y from the row alone), and the largest distance, in pixels, by
// which it misses a point. False when the points do not determine it.
bool FitNorthUp(const std::vector<PlanePoint>& points, Affine* out, double* worst_pixels);

}  // namespace orvik_export
