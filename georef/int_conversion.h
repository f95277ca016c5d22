// Conversions of doubles to int that never meet undefined behaviour: NaN
// becomes 0 and values beyond the int range saturate. Inside the range they
// are the plain conversions.
#pragma once

#include <climits>
#include <cmath>

// Truncation toward zero.
inline int TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// Truncation of a pixel position toward zero, except that a position within
// a millionth of a pixel of a whole pixel is that pixel: the last bits of a
// fit must not move a position across a pixel's edge.
inline int TruncatePixel(double v) {
    const double whole = std::round(v);
    return TruncateToInt(std::fabs(v - whole) <= 1e-6 ? whole : v);
}

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), as a double.
inline double RoundHalfAway(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// Adds 0.5 for x >= 0, subtracts 0.5 otherwise, then truncates toward zero.
inline int RoundToInt(double x) { return TruncateToInt(x >= 0 ? x + 0.5 : x - 0.5); }
