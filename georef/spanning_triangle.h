// Three points of a plane point set that span a triangle: the affine fits need
// them, both to be determined and to start from when the straight-line start
// through the extreme points has no slope.
#pragma once

struct SpanningTriangle {
    bool found = false;  // false when every point lies on one line (or there are fewer than three)
    int a = 0, b = 0, c = 0;
};

// Point 0, the point farthest from it, and the point farthest from the line
// through those two; found only when that last distance exceeds a millionth of
// the first, so that a fit through the points is not ruled by rounding, and
// exceeds min_height (points written to a whole pixel lie up to half a pixel
// off the line they were meant on). The coordinates must be finite. Linear in
// count.
SpanningTriangle FindSpanningTriangle(const double* x, const double* y, int count, double min_height = 0);

// The plane v = c0 + c1·x + c2·y through the three points of a triangle that
// was found.
void PlaneThrough(const SpanningTriangle& t, const double* x, const double* y, const double* v, double& c0,
                  double& c1, double& c2);
