#include "export/chart_plane.h"

#include <algorithm>
#include <cmath>

#include "georef/projections.h"
#include "toolkit/geodesy.h"

namespace orvik_export {

namespace {

double WithinTurnOf(double lon, double centre) { return orvik_geodesy::LongitudeNear(lon, centre); }

// Solves the 3 x 3 system m * s = v in place by Gaussian elimination with
// partial pivoting.
bool Solve3(double m[3][3], double v[3], double s[3]) {
    int order[3] = {0, 1, 2};
    for (int col = 0; col < 3; col++) {
        int pivot = col;
        for (int r = col + 1; r < 3; r++)
            if (std::fabs(m[order[r]][col]) > std::fabs(m[order[pivot]][col])) pivot = r;
        std::swap(order[col], order[pivot]);
        const double p = m[order[col]][col];
        if (std::fabs(p) < 1e-300) return false;
        for (int r = col + 1; r < 3; r++) {
            const double f = m[order[r]][col] / p;
            for (int k = col; k < 3; k++) m[order[r]][k] -= f * m[order[col]][k];
            v[order[r]] -= f * v[order[col]];
        }
    }
    for (int col = 2; col >= 0; col--) {
        double sum = v[order[col]];
        for (int k = col + 1; k < 3; k++) sum -= m[order[col]][k] * s[k];
        s[col] = sum / m[order[col]][col];
    }
    return std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]);
}

}  // namespace

void ChartPlane::Forward(double lat, double lon, double* x, double* y) const {
    lon = WithinTurnOf(lon, lon0);
    if (kind == Kind::kMercator) {
        MercatorForward(lat, lon, lat0, lon0, *x, *y);
        return;
    }
    // The chart's forward Transverse Mercator works in single precision; the
    // plane is found through its double-precision inverse instead, so that
    // plane and chart agree to well below a millimetre.
    double px = 0, py = 0;
    TransverseMercatorForward(static_cast<float>(lat), static_cast<float>(lon), static_cast<float>(lon0), px, py);
    for (int i = 0; i < 8; i++) {
        double la = 0, lo = 0, la_x = 0, lo_x = 0, la_y = 0, lo_y = 0;
        const double h = 1.0;
        TransverseMercatorInverse(px, py, lon0, la, lo);
        TransverseMercatorInverse(px + h, py, lon0, la_x, lo_x);
        TransverseMercatorInverse(px, py + h, lon0, la_y, lo_y);
        const double dlat = lat - la, dlon = WithinTurnOf(lon, lo) - lo;
        const double j11 = (lo_x - lo) / h, j12 = (lo_y - lo) / h;  // d lon / d(x, y)
        const double j21 = (la_x - la) / h, j22 = (la_y - la) / h;  // d lat / d(x, y)
        const double det = j11 * j22 - j12 * j21;
        if (det == 0) break;
        const double step_x = (j22 * dlon - j12 * dlat) / det;
        const double step_y = (j11 * dlat - j21 * dlon) / det;
        px += step_x;
        py += step_y;
        if (std::fabs(step_x) < 1e-7 && std::fabs(step_y) < 1e-7) break;
    }
    *x = px;
    *y = py;
}

void ChartPlane::Inverse(double x, double y, double* lat, double* lon) const {
    if (kind == Kind::kMercator) MercatorInverse(x, y, lat0, lon0, *lat, *lon);
    else TransverseMercatorInverse(x, y, lon0, *lat, *lon);
}

double ChartPlane::MercatorFalseNorthing() const {
    double x = 0, y = 0;
    MercatorForward(0.0, lon0, lat0, lon0, x, y);
    return y;
}

bool Affine::IsAxisAligned(double width, double height) const {
    // A rotation term that moves no corner by a micrometre is rounding.
    return std::fabs(c[2]) * height < 1e-6 && std::fabs(c[4]) * width < 1e-6 && c[1] > 0 && c[5] < 0;
}

namespace {

// The least-squares line v = a + b u through the pairs; false when the u do
// not vary.
bool FitLine(const std::vector<PlanePoint>& points, bool rows, double* a, double* b) {
    double mu = 0, mv = 0;
    for (const PlanePoint& p : points) {
        mu += rows ? p.row : p.col;
        mv += rows ? p.y : p.x;
    }
    mu /= points.size();
    mv /= points.size();
    double suu = 0, suv = 0;
    for (const PlanePoint& p : points) {
        const double du = (rows ? p.row : p.col) - mu, dv = (rows ? p.y : p.x) - mv;
        suu += du * du;
        suv += du * dv;
    }
    if (!(suu > 0)) return false;
    *b = suv / suu;
    *a = mv - *b * mu;
    return true;
}

}  // namespace

bool FitNorthUp(const std::vector<PlanePoint>& points, Affine* out, double* worst_pixels) {
    if (points.size() < 2) return false;
    Affine a;
    if (!FitLine(points, false, &a.c[0], &a.c[1]) || !FitLine(points, true, &a.c[3], &a.c[5])) return false;
    a.c[2] = a.c[4] = 0;
    if (!(a.c[1] > 0 && a.c[5] < 0)) return false;
    double worst = 0;
    for (const PlanePoint& p : points) {
        double x = 0, y = 0;
        a.Apply(p.col, p.row, &x, &y);
        worst = std::max({worst, std::fabs(x - p.x) / a.c[1], std::fabs(y - p.y) / -a.c[5]});
    }
    *out = a;
    *worst_pixels = worst;
    return true;
}

bool FitAffine(const std::vector<PlanePoint>& points, Affine* out) {
    if (points.size() < 3) return false;
    // Centred normal equations keep the sums well conditioned for pixels in
    // the tens of thousands and plane metres in the millions.
    double mc = 0, mr = 0, mx = 0, my = 0;
    for (const PlanePoint& p : points) {
        mc += p.col;
        mr += p.row;
        mx += p.x;
        my += p.y;
    }
    const double n = static_cast<double>(points.size());
    mc /= n;
    mr /= n;
    mx /= n;
    my /= n;
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double vx[3] = {0, 0, 0}, vy[3] = {0, 0, 0};
    for (const PlanePoint& p : points) {
        const double t[3] = {1, p.col - mc, p.row - mr};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) m[i][j] += t[i] * t[j];
            vx[i] += t[i] * (p.x - mx);
            vy[i] += t[i] * (p.y - my);
        }
    }
    double m2[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m2[i][j] = m[i][j];
    double sx[3], sy[3];
    if (!Solve3(m, vx, sx) || !Solve3(m2, vy, sy)) return false;
    // Degenerate point sets give a singular system only up to rounding.
    const double det = sx[1] * sy[2] - sx[2] * sy[1];
    if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
    out->c[1] = sx[1];
    out->c[2] = sx[2];
    out->c[0] = mx + sx[0] - sx[1] * mc - sx[2] * mr;
    out->c[4] = sy[1];
    out->c[5] = sy[2];
    out->c[3] = my + sy[0] - sy[1] * mc - sy[2] * mr;
    return true;
}

}  // namespace orvik_export
