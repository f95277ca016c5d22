#include "georef/georef_fit.h"

#include "georef/lm_minimizer.h"
#include "georef/spanning_triangle.h"

#include <cmath>
#include <cstdio>

double EvaluateGeorefPolynomial(const double* c, double x, double y) {
    // Terms added one by one in index order, so that results are reproducible.
    double r = c[0];
    r += c[1] * x;
    r += c[2] * y;
    r += c[3] * (x * x);
    r += c[4] * (x * y);
    r += c[5] * (y * y);
    r += c[6] * (x * x * x);
    r += c[7] * (x * x * y);
    r += c[8] * (x * y * y);
    r += c[9] * (y * y * y);
    return r;
}

double GeorefModel(double tx, double ty, int n, const double* c) {
    double r = c[0];
    r += c[1] * tx;
    if (n > 2) r += c[2] * ty;
    if (n > 3) {
        r += c[3] * (tx * tx);
        r += c[4] * (tx * ty);
        r += c[5] * (ty * ty);
    }
    if (n > 6) {
        r += c[6] * (tx * tx * tx);
        r += c[7] * (tx * tx * ty);
        r += c[8] * (tx * ty * ty);
        r += c[9] * (ty * ty * ty);
    }
    return r;
}

void GeorefResiduals(const double* parameters, int m, double* residuals, const GeorefFitData* data,
                     int* /*info: never asks to stop*/) {
    for (int i = 0; i < m; ++i)
        residuals[i] = data->y[i] - data->model(data->tx[i], data->ty[i], data->n, parameters);
}

void GeorefProgress(int n, const double* parameters, int m, const double* residuals,
                    const GeorefFitData* data, int iflag, int iteration, int evaluations) {
    if (!data || data->trace == 0) return;
    double sum = 0;
    for (int i = 0; i < m; ++i) sum += residuals[i] * residuals[i];
    std::printf("georef fit: flag %d iteration %d evaluations %d |r| %.10g par", iflag, iteration,
                evaluations, std::sqrt(sum));
    for (int j = 0; j < n; ++j) std::printf(" %.15g", parameters[j]);
    std::printf("\n");
}

int FitGeorefPolynomial(int m, int n, const double* tx, const double* ty, const double* y,
                        double* coefficients, double p0, double p1, double p2) {
    for (int k = 3; k < kGeorefCoefficientCount; ++k) coefficients[k] = 0;
    coefficients[0] = p0;
    coefficients[1] = p1;
    coefficients[2] = p2;
    // More coefficients than the array holds cannot be fitted: improper input.
    if (n > kGeorefCoefficientCount) return kLmImproperInput;

    const GeorefFitData data{tx, ty, y, &GeorefModel, 0, n};
    const LmControl control;
    LmStatus status;
    LmMinimize<GeorefFitData>(m, n, coefficients, &GeorefResiduals, &GeorefProgress, &data, control,
                              status);
    return status.info;
}

namespace {

struct Start {
    double p0, p1, p2;
    bool Finite() const { return std::isfinite(p0) && std::isfinite(p1) && std::isfinite(p2); }
};

// Where the straight lines through the extreme points have no slope (their
// pixels share a column or a row, as on a chart turned by a quarter), the fit
// starts from the plane through three spread points instead; with no such
// points, from zero. The fit is linear, so any finite start reaches the same
// least-squares solution.
Start FiniteStart(const Start& s, const SpanningTriangle& t, const double* tx, const double* ty, const double* y) {
    if (s.Finite()) return s;
    Start plane{0, 0, 0};
    if (t.found) PlaneThrough(t, tx, ty, y, plane.p0, plane.p1, plane.p2);
    return plane.Finite() ? plane : Start{0, 0, 0};
}

}  // namespace

int FitGeoref(GeorefFit& f, bool least_squares) {
    for (int k = 0; k < 10; ++k) {
        f.pix_to_east[k] = 0;
        f.pix_to_north[k] = 0;
        f.proj_to_px[k] = 0;
        f.proj_to_py[k] = 0;
    }
    const double dX = f.max_corner_x - f.min_corner_x;
    const double dY = f.max_corner_y - f.min_corner_y;
    // Integer differences, widened so that extreme pixel values cannot overflow.
    const double dPx = static_cast<double>(static_cast<long long>(f.px_at_max_lon) - f.px_at_min_lon);
    const double dPy = static_cast<double>(static_cast<long long>(f.py_at_max_lat) - f.py_at_min_lat);
    const double min_px = f.px_at_min_lon;
    const double min_py = f.py_at_min_lat;

    // Without point arrays there is nothing to fit: zero points make every fit
    // refuse and keep its starting values.
    const bool have_points = !f.px.empty() && !f.py.empty() && !f.east.empty() && !f.north.empty();
    const int m = have_points && least_squares ? f.count : 0;
    const int n = 3;

    Start starts[4] = {{f.min_corner_x - dX * min_px / dPx, dX / dPx, 0},
                       {f.min_corner_y - dY * min_py / dPy, 0, dY / dPy},
                       {min_px - dPx * f.min_corner_x / dX, dPx / dX, 0},
                       {min_py - dPy * f.min_corner_y / dY, 0, dPy / dY}};
    const double* px = f.px.data();
    const double* py = f.py.data();
    const double* east = f.east.data();
    const double* north = f.north.data();
    if (m > 0 && !(starts[0].Finite() && starts[1].Finite())) {
        const SpanningTriangle pixels = FindSpanningTriangle(px, py, m);
        starts[0] = FiniteStart(starts[0], pixels, px, py, east);
        starts[1] = FiniteStart(starts[1], pixels, px, py, north);
    }
    if (m > 0 && !(starts[2].Finite() && starts[3].Finite())) {
        const SpanningTriangle projected = FindSpanningTriangle(east, north, m);
        starts[2] = FiniteStart(starts[2], projected, east, north, px);
        starts[3] = FiniteStart(starts[3], projected, east, north, py);
    }

    const int s1 = FitGeorefPolynomial(m, n, px, py, east, f.pix_to_east, starts[0].p0, starts[0].p1,
                                       starts[0].p2);
    const int s2 = FitGeorefPolynomial(m, n, px, py, north, f.pix_to_north, starts[1].p0, starts[1].p1,
                                       starts[1].p2);
    const int s3 = FitGeorefPolynomial(m, n, east, north, px, f.proj_to_px, starts[2].p0, starts[2].p1,
                                       starts[2].p2);
    const int s4 = FitGeorefPolynomial(m, n, east, north, py, f.proj_to_py, starts[3].p0, starts[3].p1,
                                       starts[3].p2);
    auto converged = [](int s) { return s >= 1 && s <= 3; };
    return converged(s1) && converged(s2) && converged(s3) && converged(s4) ? 0 : 1;
}
