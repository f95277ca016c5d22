/*
 * Picks three widely spread points in two linear passes, then solves the plane through them from
 * coordinate differences. The triangle carries only indices, so both steps must get the same x and
 * y arrays.
 */
#include "georef/spanning_triangle.h"

#include <cmath>

namespace {

constexpr double kFlatness = 1e-6;

}  // namespace

SpanningTriangle FindSpanningTriangle(const double* x, const double* y, int count, double min_height) {
    SpanningTriangle t;
    if (count < 3) return t;
    double base = 0;  // squared distance of b from a
    for (int i = 1; i < count; i++) {
        const double d = (x[i] - x[0]) * (x[i] - x[0]) + (y[i] - y[0]) * (y[i] - y[0]);
        if (d > base) base = d, t.b = i;
    }
    // Every point coincides with point 0, so there is no line to measure from.
    if (!(base > 0)) return t;
    const double bx = x[t.b] - x[0], by = y[t.b] - y[0];
    double area = 0;  // twice the triangle's area
    for (int i = 1; i < count; i++) {
        const double a = std::fabs(bx * (y[i] - y[0]) - by * (x[i] - x[0]));
        if (a > area) area = a, t.c = i;
    }
    // area / |ab| is the distance of c from the line; compared with |ab|.
    t.found = area > kFlatness * base && area > min_height * std::sqrt(base);
    return t;
}

void PlaneThrough(const SpanningTriangle& t, const double* x, const double* y, const double* v, double& c0,
                  double& c1, double& c2) {
    const double x1 = x[t.b] - x[t.a], y1 = y[t.b] - y[t.a], v1 = v[t.b] - v[t.a];
    const double x2 = x[t.c] - x[t.a], y2 = y[t.c] - y[t.a], v2 = v[t.c] - v[t.a];
    const double det = x1 * y2 - x2 * y1;
    // Cramer's rule: det is twice the signed area, nonzero for a found triangle. Points (0,0),
    // (4,0), (0,2) give 8.
    c1 = (v1 * y2 - v2 * y1) / det;
    c2 = (x1 * v2 - x2 * v1) / det;
    c0 = v[t.a] - c1 * x[t.a] - c2 * y[t.a];
}
