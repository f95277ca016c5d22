#include "make/reference_grid.h"

#include <algorithm>
#include <cmath>

#include "georef/wgs84.h"
#include "make/control_point_fit.h"

namespace orvik_make {
namespace {

using orvik::writer::ReferencePoint;

// The longitude as the plug-in ends up with it: read in single precision
// and, on a chart across 180 degrees, a negative one moved by a turn, again
// in single precision.
double StoredLongitude(double lon, bool crosses) {
    float f = static_cast<float>(lon);
    if (crosses && f < 0) f = f + 360.0f;
    return f;
}

// Metres by which the stored numbers miss a position.
double RoundingMetres(double lat, double lon, bool crosses) {
    const double dlat = static_cast<float>(lat) - lat;
    const double dlon = StoredLongitude(lon, crosses) - (crosses && lon < 0 ? lon + 360 : lon);
    constexpr double kMetresPerDegree = 111320.0;
    return std::max(std::fabs(dlat) * kMetresPerDegree,
                    std::fabs(dlon) * kMetresPerDegree * std::cos(lat * kPi / 180));
}

// Whether the plug-in takes the chart for one across 180 degrees: its
// reference longitudes have both signs more than half a turn apart.
bool Crosses180(const ChartGrid& grid) {
    double west = 1e9, east = -1e9;
    for (double px : {0.0, grid.width() - 1.0})
        for (double py : {0.0, grid.height() - 1.0}) {
            double lat = 0, lon = 0;
            grid.PixelToPosition(px, py, &lat, &lon);
            west = std::min(west, lon);
            east = std::max(east, lon);
        }
    return west < 0 && east > 0 && east - west > 180;
}

int Place(int i, int n, int size) {
    return n == 1 ? size / 2 : static_cast<int>(std::lround(static_cast<double>(i) * (size - 1) / (n - 1)));
}

}  // namespace

std::vector<ReferencePoint> ReferenceGridPoints(const ChartGrid& grid, int n, bool careful) {
    std::vector<ReferencePoint> out;
    const int w = grid.width(), h = grid.height();
    const bool crosses = Crosses180(grid);
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const int cx = Place(i, n, w), cy = Place(j, n, h);
            int bx = cx, by = cy;
            double best = 1e300;
            // Points of the outer rows and columns move inwards by at most
            // 0.4 % of the raster, so that the reference points span the
            // chart and its coverage all but that.
            const int s = careful ? kSearch : 0;
            const int in_x = std::min(s, w / 250), in_y = std::min(s, h / 250);
            const int x0 = i == 0 ? 0 : (i == n - 1 ? w - 1 - in_x : cx - s);
            const int x1 = i == 0 ? in_x : (i == n - 1 ? w - 1 : cx + s);
            const int y0 = j == 0 ? 0 : (j == n - 1 ? h - 1 - in_y : cy - s);
            const int y1 = j == 0 ? in_y : (j == n - 1 ? h - 1 : cy + s);
            for (int y = std::max(0, y0); y <= std::min(h - 1, y1); y++) {
                for (int x = std::max(0, x0); x <= std::min(w - 1, x1); x++) {
                    double lat = 0, lon = 0;
                    grid.PixelToPosition(x, y, &lat, &lon);
                    // Nearer the intended place first among equals, so that
                    // the corners stay at the corners where they can.
                    const double d = RoundingMetres(lat, lon, crosses) + 1e-9 * (std::abs(x - cx) + std::abs(y - cy));
                    if (d < best) {
                        best = d;
                        bx = x;
                        by = y;
                    }
                }
            }
            ReferencePoint p;
            p.x = bx;
            p.y = by;
            grid.PixelToPosition(bx, by, &p.lat, &p.lon);
            // Duplicates (a small chart) would only weigh a point twice.
            bool seen = false;
            for (const ReferencePoint& q : out) seen = seen || (q.x == p.x && q.y == p.y);
            if (!seen) out.push_back(p);
        }
    }
    return out;
}

double PredictedFitError(const ChartGrid& grid, const std::vector<ReferencePoint>& points) {
    // What the plug-in reads and projects.
    std::vector<PlanePoint> fitted;
    const bool crosses = Crosses180(grid);
    for (const ReferencePoint& p : points) {
        PlanePoint q;
        q.col = p.x;
        q.row = p.y;
        grid.plane().Forward(static_cast<float>(p.lat), StoredLongitude(p.lon, crosses), &q.x, &q.y);
        fitted.push_back(q);
    }
    Affine fit;
    if (!orvik_export::FitAffine(fitted, &fit)) return 1e300;
    double worst = 0;
    const int steps = 8;
    for (int j = 0; j <= steps; j++) {
        for (int i = 0; i <= steps; i++) {
            const double px = -0.5 + grid.width() * static_cast<double>(i) / steps;
            const double py = -0.5 + grid.height() * static_cast<double>(j) / steps;
            double x = 0, y = 0, gx = 0, gy = 0, bx = 0, by = 0;
            fit.Apply(px, py, &x, &y);
            grid.PixelToPlane(px, py, &gx, &gy);
            worst = std::max(worst, std::hypot(x - gx, y - gy) / grid.pixel_size());
            InverseAffine(fit, gx, gy, &bx, &by);
            worst = std::max(worst, std::hypot(bx - px, by - py));
        }
    }
    return worst;
}

ReferenceChoice ChooseReferencePoints(const ChartGrid& grid) {
    ReferenceChoice choice;
    for (int n : {5, 9, 17}) {
        choice.points = ReferenceGridPoints(grid, n, true);
        choice.predicted_pixels = PredictedFitError(grid, choice.points);
        if (choice.predicted_pixels <= kTargetPixels) break;
    }
    return choice;
}

}  // namespace orvik_make
