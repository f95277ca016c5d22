// Latitude and longitude bounds of the coverage polygon. A polygon whose
// longitudes have both signs either straddles the prime meridian or crosses
// 180°; its longitudes tell which, as they do for the reference points, and
// a chart across 180° gets its western longitudes rewritten past 180 so that
// they run continuously.
#include "chart/coverage_extent.h"

#include "georef/antimeridian.h"

namespace {

struct Bounds {
    float max_lon = -360, min_lon = 360, max_lat = -90, min_lat = 90;
};

Bounds Scan(const float* points, int count) {
    Bounds b;
    for (int i = 0; i < count; i++) {
        const float lat = points[2 * i];
        const float lon = points[2 * i + 1];
        if (lon > b.max_lon) b.max_lon = lon;
        if (lon < b.min_lon) b.min_lon = lon;
        if (lat > b.max_lat) b.max_lat = lat;
        if (lat < b.min_lat) b.min_lat = lat;
    }
    return b;
}

}  // namespace

bool ComputeCoverageExtent(std::vector<float>& table, const std::vector<ReferencePoint>& refs,
                           CoverageBounds* bounds) {
    const int count = static_cast<int>(table.size() / 2);
    float* points = table.data();

    Bounds b = Scan(points, count);
    if (b.min_lon * b.max_lon < 0) {
        // Without reference points the chart cannot be placed; its header
        // is refused here already.
        if (refs.empty()) return false;
        LongitudeSpan span;
        for (int i = 0; i < count; i++) span.Add(points[2 * i + 1]);
        if (span.Crosses180()) {
            for (int i = 0; i < count; i++) {
                if (points[2 * i + 1] < 0) points[2 * i + 1] += 360;
            }
            b = Scan(points, count);
        }
    }
    if (b.max_lon < -180 && b.min_lon < -180) {
        b.max_lon += 360;
        b.min_lon += 360;
        for (int i = 0; i < count; i++) points[2 * i + 1] += 360;
    }
    *bounds = CoverageBounds{b.min_lat, b.max_lat, b.min_lon, b.max_lon};
    return true;
}
