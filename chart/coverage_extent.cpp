// Latitude and longitude bounds of the coverage polygon. A polygon whose
// longitudes have both signs either straddles the prime meridian or crosses
// 180°; the reference points tell which, and a chart across 180° gets its
// western longitudes rewritten past 180 so that they run continuously.
#include <cmath>

#include "chart/coverage_extent.h"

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

// Index of the reference point nearest (lat, lon) in the plane of degrees;
// the first of equally near points wins.
int NearestReference(const ReferencePoint* refs, int count, float lat, float lon) {
    float best = 360;
    int index = 0;
    for (int i = 0; i < count; i++) {
        const float dlon = refs[i].lon - lon;
        const float dlat = refs[i].lat - lat;
        const float distance = std::sqrt(dlon * dlon + dlat * dlat);
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    return index;
}

}  // namespace

bool ComputeCoverageExtent(std::vector<float>& table, const std::vector<ReferencePoint>& refs,
                           CoverageBounds* bounds) {
    const int count = static_cast<int>(table.size() / 2);
    float* points = table.data();

    Bounds b = Scan(points, count);
    if (b.min_lon * b.max_lon < 0) {
        if (refs.empty()) return false;
        const int ref_count = static_cast<int>(refs.size());
        const int a = NearestReference(refs.data(), ref_count, b.max_lat, b.max_lon);
        const int s = NearestReference(refs.data(), ref_count, b.min_lat, b.min_lon);
        if (refs[static_cast<size_t>(s)].x > refs[static_cast<size_t>(a)].x) {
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
