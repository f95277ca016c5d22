#include "loader/export_georef.h"

#include <algorithm>
#include <cmath>

#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"

namespace {

using orvik_export::ChartPlane;
using orvik_export::GeoTiffGeoreference;
using orvik_export::GroundControlPoint;

constexpr int kGridCells = 16;
// A raster that a fit without rotation or shear places within this many
// pixels at every grid point is north-up: the least-squares fit of such a
// chart leaves terms like 1e-8 (its noise), and the Molodensky offsets of
// each place change across a chart by a little (0.012 pixel on the 8.4 km
// European 1950 test chart); a turn of 0.005 degrees moves a 700-pixel
// raster's corner by 0.06 pixel.
constexpr double kNorthUpPixels = 0.05;

int GridLine(int size, int i) { return static_cast<int>(static_cast<long long>(size - 1) * i / kGridCells); }

// The written position of chart pixel (x, y) for a ground control point grid
// of (kGridCells + 1)^2 points, row by row.
void InterpolateGcps(const GeoTiffGeoreference& g, int width, int height, double x, double y, double* lat,
                     double* lon) {
    auto cell = [](int size, double v) {
        int i = 0;
        while (i < kGridCells - 1 && GridLine(size, i + 1) <= v) i++;
        return i;
    };
    const int i = cell(width, x), j = cell(height, y);
    const int n = kGridCells + 1;
    const GroundControlPoint& a = g.gcps[j * n + i];
    const GroundControlPoint& b = g.gcps[j * n + i + 1];
    const GroundControlPoint& c = g.gcps[(j + 1) * n + i];
    const GroundControlPoint& d = g.gcps[(j + 1) * n + i + 1];
    const double fx = (x - a.col) / (b.col - a.col), fy = (y - a.row) / (c.row - a.row);
    *lat = (1 - fy) * ((1 - fx) * a.lat + fx * b.lat) + fy * ((1 - fx) * c.lat + fx * d.lat);
    *lon = (1 - fy) * ((1 - fx) * a.lon + fx * b.lon) + fy * ((1 - fx) * c.lon + fx * d.lon);
}

std::vector<GroundControlPoint> GcpGrid(const ChartLocator& chart) {
    std::vector<GroundControlPoint> gcps;
    for (int j = 0; j <= kGridCells; j++)
        for (int i = 0; i <= kGridCells; i++) {
            const ChartLocator::Sample s = chart.PixelToLatLon(GridLine(chart.width(), i), GridLine(chart.height(), j));
            gcps.push_back({s.x, s.y, s.lat, s.lon});
        }
    return gcps;
}

}  // namespace

GeoTiffGeoreference BuildGeoTiffGeoreference(const ChartLocator& chart) {
    GeoTiffGeoreference g;
    const int w = chart.width(), h = chart.height();
    // Header polynomials, and a Polyconic plane (no GeoTIFF projection of
    // ours fits it): ground control points.
    if (chart.mode() == ChartLocator::Mode::kHeaderPolynomials || chart.mode() == ChartLocator::Mode::kPolyconic) {
        g.projected = false;
        g.citation = "WGS 84 ground control points from the chart's own conversion";
        g.gcps = GcpGrid(chart);
        return g;
    }
    ChartPlane& plane = g.plane;
    if (chart.mode() == ChartLocator::Mode::kTransverseMercator) {
        plane.kind = ChartPlane::Kind::kTransverseMercator;
        plane.lon0 = chart.proj_ref_lon();
        g.citation = "Transverse Mercator of the chart (WGS 84, scale 1 on the central meridian)";
    } else {
        plane.kind = ChartPlane::Kind::kMercator;
        plane.lat0 = chart.proj_ref_lat();
        // Across 180 degrees the chart's own x = 0 meridian would cut the
        // chart; a plane centred on 180 differs from it by a constant.
        plane.lon0 = chart.east() > 180 ? 180.0 : chart.proj_ref_lon();
        g.citation = "Mercator of the chart (WGS 84, radius 0.9996 a, y = 0 on the reference parallel)";
    }
    std::vector<orvik_export::PlanePoint> points;
    for (int j = 0; j <= kGridCells; j++)
        for (int i = 0; i <= kGridCells; i++) {
            const ChartLocator::Sample s = chart.PixelToLatLon(GridLine(w, i), GridLine(h, j));
            orvik_export::PlanePoint p;
            p.col = s.x;
            p.row = s.y;
            plane.Forward(s.lat, s.lon, &p.x, &p.y);
            points.push_back(p);
        }
    orvik_export::Affine north_up;
    double north_up_miss = 0;
    if (orvik_export::FitNorthUp(points, &north_up, &north_up_miss) && north_up_miss < kNorthUpPixels) {
        // A north-up chart: written as pixel scale and tie point, so that
        // readers do not take the fit's noise for a turned raster.
        g.affine = north_up;
    } else if (!orvik_export::FitAffine(points, &g.affine)) {
        // A raster of a single row or column: control points still work.
        g = GeoTiffGeoreference();
        g.projected = false;
        g.citation = "WGS 84 ground control points from the chart's own conversion";
        g.gcps = GcpGrid(chart);
    }
    return g;
}

double LargestReferenceDifference(const ChartLocator& chart, const GeoTiffGeoreference& georef) {
    double largest = -1;
    for (const auto& ref : chart.reference_pixels()) {
        const ChartLocator::Sample s = chart.PixelToLatLon(ref.first, ref.second);
        if (!std::isfinite(s.lat) || !std::isfinite(s.lon)) continue;
        double lat = 0, lon = 0;
        if (georef.projected) {
            double x = 0, y = 0;
            georef.affine.Apply(s.x, s.y, &x, &y);
            georef.plane.Inverse(x, y, &lat, &lon);
        } else {
            InterpolateGcps(georef, chart.width(), chart.height(), s.x, s.y, &lat, &lon);
        }
        largest = std::max(largest, orvik_geodesy::GroundDistance(s.lat, s.lon, lat, lon));
    }
    return largest;
}

std::string DescribeGeoreference(const GeoTiffGeoreference& g) {
    if (!g.projected) return UiFormat("{} ground control points, WGS 84", g.gcps.size());
    if (g.plane.kind == ChartPlane::Kind::kMercator)
        return UiFormat("Mercator, WGS 84, scale 0.9996, central meridian {:.6f}, y = 0 at latitude {:.6f}, affine",
                        g.plane.lon0, g.plane.lat0);
    return UiFormat("Transverse Mercator, WGS 84, scale 1, central meridian {:.6f}, affine", g.plane.lon0);
}
