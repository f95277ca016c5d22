// sRGB transfer curve and matrices of IEC 61966-2-1; CIE L*a*b* of CIE
// 15:2004 with the D65 white of sRGB.
#include "make/colour_lab.h"

#include <array>
#include <cmath>

namespace orvik_make {
namespace {

// ToLab divides by this white and FromLab multiplies by it, so both must use the same values for
// one to undo the other.
constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

// Decodes the 256 possible channel values on the first call; later calls only read the table, and
// C++ makes that first initialisation thread-safe.
const std::array<double, 256>& LinearTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; i++) {
            const double c = i / 255.0;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double LabF(double t) {
    constexpr double d = 6.0 / 29.0;
    // The two branches meet at t = (6/29)^3, about 0.00886, where both give 6/29; the straight
    // part keeps the slope finite near black.
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
}

double LabFInverse(double t) {
    constexpr double d = 6.0 / 29.0;
    // The limit is d, not its cube, because t is already on LabF's output scale.
    return t > d ? t * t * t : 3 * d * d * (t - 4.0 / 29.0);
}

// The range test follows the rounding, so 255.4 counts as inside and 255.6 does not. *out is
// written, clamped, in both cases.
bool Encode(double linear, uint8_t* out) {
    const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    const double v = std::round(c * 255);
    const bool inside = v >= -0.5 && v <= 255.5;
    *out = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    return inside;
}

}  // namespace

Lab ToLab(Rgb c) {
    const auto& lin = LinearTable();
    const double r = lin[c.r], g = lin[c.g], b = lin[c.b];
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = LabF(x / kWhiteX), fy = LabF(y / kWhiteY), fz = LabF(z / kWhiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

bool FromLab(const Lab& lab, Rgb* out) {
    const double fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
    const double x = kWhiteX * LabFInverse(fx), y = kWhiteY * LabFInverse(fy), z = kWhiteZ * LabFInverse(fz);
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // The matrices carry four decimals, so a colour on the edge of sRGB can come back slightly
    // negative; that much still counts as inside.
    const bool inside = r >= -1e-4 && g >= -1e-4 && b >= -1e-4;
    // All three channels are encoded before the results are combined: calls inside the && chain
    // would leave later channels unwritten after a failure.
    bool in_r = Encode(std::fmax(r, 0), &out->r), in_g = Encode(std::fmax(g, 0), &out->g),
         in_b = Encode(std::fmax(b, 0), &out->b);
    return inside && in_r && in_g && in_b;
}

double DeltaE76(const Lab& x, const Lab& y) {
    return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

}  // namespace orvik_make
