// Which display scales suit the chart: a range around its native scale, and
// power-of-two multiples and fractions of its native resolution.
#include <cmath>

#include "chart/chart_orvik.h"

double ChartOrvik::GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom) {
    const double native = canvas_scale_factor / m_georef.PixelsPerMetre();
    return b_allow_overzoom ? native * 0.03125 : native * 0.5;
}

double ChartOrvik::GetNormalScaleMax(double canvas_scale_factor, int) {
    return canvas_scale_factor / m_georef.PixelsPerMetre() * 4.0;
}

double ChartOrvik::GetNearestPreferredScalePPM(double target_scale_ppm) {
    return NearestPowerOfTwoPPM(target_scale_ppm, 0.01, 64.0);
}

double ChartOrvik::NearestPowerOfTwoPPM(double target, double min_fraction, double max_magnification) const {
    const double e = m_georef.PixelsPerMetre();
    const double tol = 0.05 * target;
    if (target < e) {
        // Reduction: e, e/2, e/4, ... down to the smallest fraction allowed.
        if (1.0 / min_fraction <= 1) return e;
        double h = 1;
        while (true) {
            if (std::fabs(e / h - target) < tol) return e / h;
            if (e / h < target) return e / h;
            h *= 2;
            if (!(h < 1.0 / min_fraction)) return e / h;
        }
    }
    // Enlargement: e, 2e, 4e, ... up to the largest magnification allowed.
    const int m = static_cast<int>(max_magnification);
    if (m <= 1) return e;
    double h = 1;
    while (true) {
        if (std::fabs(e * h - target) < tol) return e * h;
        if (e * h > target) return h == 1 ? e : e * (h / 2);
        h *= 2;
        if (h >= m) return e * h;
    }
}
