/*
 * Tries round lengths in rising order, keeps the last that fits, then derives its pixels and
 * label.
 */
#include "viewer/scale_bar.h"

#include <cmath>
#include <cstdio>

ScaleBarLength ScaleBarFor(double metres_per_pixel, double unit_metres, int max_pixels) {
    ScaleBarLength r;
    // The negated test also rejects NaN.
    if (!(metres_per_pixel > 0) || !std::isfinite(metres_per_pixel) || max_pixels <= 0) return r;
    const double room = max_pixels * metres_per_pixel / unit_metres;  // units that fit
    double best = 0;
    for (int exponent = -3; exponent <= 6; exponent++) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double length = step * std::pow(10.0, exponent);
            // The tolerance keeps exact fits despite rounding. At 3 metres per pixel and 200
            // pixels, room is 600, best 500 and the bar 167 pixels.
            if (length <= room * (1 + 1e-12)) best = length;
        }
    }
    if (best == 0) return r;
    r.units = best;
    r.pixels = static_cast<int>(std::lround(best * unit_metres / metres_per_pixel));
    char text[48];
    if (unit_metres == 1 && best >= 1000) std::snprintf(text, sizeof text, "%g km", best / 1000);
    else if (unit_metres == 1) std::snprintf(text, sizeof text, "%g m", best);
    else std::snprintf(text, sizeof text, "%g NM", best);
    r.label = text;
    return r;
}
