#include "render/scale_policy.h"

#include <cmath>

double NearestPowerOfTwoPPM(double native_ppm, double target, double min_fraction, double max_magnification) {
    const double e = native_ppm;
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
