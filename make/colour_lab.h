// sRGB colours in CIE L*a*b* (D65 white), and the CIE 1976 colour
// difference between two colours.
#pragma once

#include <cstdint>

namespace orvik_make {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Lab {
    double l = 0, a = 0, b = 0;
};

Lab ToLab(Rgb c);
// The sRGB colour of a L*a*b* colour; false when it lies outside sRGB (the
// channels are then clamped).
bool FromLab(const Lab& lab, Rgb* out);
double DeltaE76(const Lab& x, const Lab& y);

}  // namespace orvik_make
