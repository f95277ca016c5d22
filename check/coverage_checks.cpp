// Checks of the coverage polygon: its shape, where it lies against the
// reference points, and what of the raster it leaves outside.
#include <algorithm>
#include <cmath>

#include "check/chart_evidence.h"
#include "check/check_text.h"
#include "check/finding_list.h"

namespace {

struct Point {
    double x, y;
};

double Cross(const Point& o, const Point& a, const Point& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether segments ab and cd cross at a point inside both (touching ends do
// not count: neighbouring edges share theirs).
bool ProperlyCross(const Point& a, const Point& b, const Point& c, const Point& d) {
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Edges that a polygon of more points would take too long to compare pair
// by pair are left unchecked.
constexpr size_t kMaxCrossingPoints = 20000;

void CheckShape(const ChartEvidence& e, FindingList& out) {
    const std::vector<float>& ply = e.header.header.ply_points;
    const size_t n = ply.size() / 2;
    if (n < 4 || n > kMaxCrossingPoints) return;
    // On the raster where the chart is placed (a polygon across 180° stays
    // whole there), else in longitude and latitude.
    std::vector<Point> p(n);
    for (size_t i = 0; i < n; i++)
        p[i] = e.polygon.size() == n ? Point{e.polygon[i].x, e.polygon[i].y} : Point{ply[2 * i + 1], ply[2 * i]};
    for (size_t i = 0; i < n; i++) {
        for (size_t j = i + 2; j < n; j++) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (ProperlyCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) {
                Finding& f = out.Add("coverage-self-crossing",
                                     CheckFormat("the edge from PLY {} to PLY {} crosses the edge from PLY {} to PLY {}",
                                                 i + 1, (i + 1) % n + 1, j + 1, (j + 1) % n + 1));
                if (const HeaderLine* l = e.NthLine("PLY", i)) AtHeaderLine(f, *l);
                return;
            }
        }
    }
}

void CheckAgainstReferences(const ChartEvidence& e, FindingList& out) {
    const ChartHeader& h = e.header.header;
    const std::vector<ReferencePoint>& refs = e.georef_probed ? e.georef.points : h.ref_points;
    if (refs.size() < 2) return;
    double min_lat = 90, max_lat = -90, min_lon = 1000, max_lon = -1000;
    for (const ReferencePoint& r : refs) {
        min_lat = std::min<double>(min_lat, r.lat), max_lat = std::max<double>(max_lat, r.lat);
        min_lon = std::min<double>(min_lon, r.lon), max_lon = std::max<double>(max_lon, r.lon);
    }
    // A margin of 1% of the spans for the rounding of the records.
    const double lat_margin = 0.01 * (max_lat - min_lat) + 1e-6;
    const double lon_margin = 0.01 * (max_lon - min_lon) + 1e-6;
    const bool across = e.georef_probed && e.georef.geo.Crosses180();
    size_t outside = 0, first = 0;
    const size_t n = h.ply_points.size() / 2;
    for (size_t i = 0; i < n; i++) {
        const double lat = h.ply_points[2 * i];
        double lon = h.ply_points[2 * i + 1];
        if (across && lon < 0) lon += 360;
        if (lat < min_lat - lat_margin || lat > max_lat + lat_margin || lon < min_lon - lon_margin ||
            lon > max_lon + lon_margin) {
            if (outside++ == 0) first = i;
        }
    }
    if (outside == 0) return;
    Finding& f = out.Add("coverage-outside-refs",
                         CheckFormat("{} of {} coverage points lie outside the reference points' extent ({:.5f}° to "
                                     "{:.5f}° N, {:.5f}° to {:.5f}° E), the first PLY {}",
                                     outside, n, min_lat, max_lat, min_lon, max_lon, first + 1));
    if (const HeaderLine* l = e.NthLine("PLY", first)) AtHeaderLine(f, *l);
}

void CheckRasterOutside(const ChartEvidence& e, FindingList& out) {
    const RasterScan& r = e.raster;
    if (!e.raster_scanned || !r.polygon_measured) return;
    if (r.winding_min < 0 && r.winding_max > 0)
        out.Add("coverage-mixed-winding",
                CheckText("the coverage polygon runs clockwise around some of the raster and counter-clockwise "
                          "around other parts"));
    // The raster's outermost pixels show its background (the paper of the
    // margin). The chart's content is in the colours common inside the
    // polygon and not much more common outside it: the border's lines and
    // lettering are mostly outside, a part of the chart cut off shows its
    // colours in about their shares inside.
    uint64_t total = 0, outside = 0;
    for (int i = 0; i < 256; i++) total += r.used[i], outside += r.outside[i];
    const uint64_t inside = total - outside;
    if (total == 0) return;
    const int background = static_cast<int>(std::max_element(r.edge.begin(), r.edge.end()) - r.edge.begin());
    uint64_t content_outside = 0;
    for (int i = 0; i < 256; i++) {
        const uint64_t in = r.used[i] - r.outside[i];
        const double in_share = inside ? static_cast<double>(in) / static_cast<double>(inside) : 0;
        const double out_share = outside ? static_cast<double>(r.outside[i]) / static_cast<double>(outside) : 0;
        if (i == background || in_share < 0.001 || 2 * in_share < out_share) continue;
        content_outside += r.outside[i];
    }
    if (content_outside * 100 > total)
        out.Add("coverage-cuts-chart",
                CheckFormat("{} pixels ({:.1f} per cent of the raster) outside the coverage polygon are in colours of the "
                            "chart's content: the host does not draw them",
                            content_outside, 100.0 * static_cast<double>(content_outside) / static_cast<double>(total)));
}

}  // namespace

void CheckCoverage(const ChartEvidence& e, FindingList& out) {
    CheckShape(e, out);
    CheckAgainstReferences(e, out);
    CheckRasterOutside(e, out);
}
