#include "georef/farthest_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Whole coordinates up to 2^23 differ by at most 2^24, which single precision
// holds exactly; their squared distances (below 2^49) are then exact in
// double, so exact integer geometry finds the same maximum.
constexpr float kExactLimit = 8388608.0f;  // 2^23

struct Site {
    int64_t x, y;
    int index;  // the first point at this position
};

int64_t Cross(const Site& o, const Site& a, const Site& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int64_t Distance2(const Site& a, const Site& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

bool Exact(const std::vector<PixelXY>& points) {
    for (const PixelXY& p : points) {
        if (!(std::fabs(p.x) <= kExactLimit && std::fabs(p.y) <= kExactLimit)) return false;
        if (p.x != std::trunc(p.x) || p.y != std::trunc(p.y)) return false;
    }
    return true;
}

// Keeps the largest distance and, among pairs of sites at that distance, the
// first pair of point indices in order. A pair of sites stands for every pair
// of points at those two positions; the first of those is formed by the two
// first indices.
struct Best {
    int64_t d = 0;
    IndexPair pair;
    void Offer(const Site& a, const Site& b) {
        const int64_t d2 = Distance2(a, b);
        if (d2 == 0 || d2 < d) return;
        const IndexPair p{std::min(a.index, b.index), std::max(a.index, b.index)};
        if (d2 > d || p.first < pair.first || (p.first == pair.first && p.second < pair.second)) {
            d = d2;
            pair = p;
        }
    }
};

}  // namespace

IndexPair FindFarthestPairByAllPairs(const std::vector<PixelXY>& points) {
    IndexPair best;
    double farthest = 0;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            const double dx = points[i].x - points[j].x;
            const double dy = points[i].y - points[j].y;
            const double d = dx * dx + dy * dy;
            if (d > farthest) farthest = d, best = {i, j};
        }
    }
    return best;
}

IndexPair FindFarthestPair(const std::vector<PixelXY>& points) {
    if (!Exact(points)) return FindFarthestPairByAllPairs(points);

    // Distinct positions in (x, y) order, each with its first point.
    std::vector<Site> sites(points.size());
    for (size_t i = 0; i < points.size(); i++)
        sites[i] = {static_cast<int64_t>(points[i].x), static_cast<int64_t>(points[i].y), static_cast<int>(i)};
    std::sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.index < b.index;
    });
    sites.erase(std::unique(sites.begin(), sites.end(),
                            [](const Site& a, const Site& b) { return a.x == b.x && a.y == b.y; }),
                sites.end());
    Best best;
    if (sites.size() < 2) return best.pair;

    // Convex hull, counter-clockwise, without points on its edges: a point
    // inside the hull or on an edge is nearer to every point than some corner.
    std::vector<Site> hull(2 * sites.size());
    size_t k = 0;
    for (size_t i = 0; i < sites.size(); i++) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], sites[i]) <= 0) k--;
        hull[k++] = sites[i];
    }
    for (size_t i = sites.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], sites[i]) <= 0) k--;
        hull[k++] = sites[i];
    }
    hull.resize(k - 1);
    const size_t h = hull.size();
    if (h == 2) {
        best.Offer(hull[0], hull[1]);
        return best.pair;
    }

    // Rotating calipers: for each edge, the corner (or the two corners of a
    // parallel edge) farthest from its line is antipodal to both its ends,
    // and every pair at the largest distance is such an antipodal pair.
    auto area = [&](size_t i, size_t j) { return Cross(hull[i], hull[(i + 1) % h], hull[j % h]); };
    size_t j = 1;
    for (size_t i = 0; i < h; i++) {
        const size_t i1 = (i + 1) % h;
        while (area(i, j + 1) > area(i, j)) j = (j + 1) % h;
        best.Offer(hull[i], hull[j]);
        best.Offer(hull[i1], hull[j]);
        if (area(i, j + 1) == area(i, j)) {
            best.Offer(hull[i], hull[(j + 1) % h]);
            best.Offer(hull[i1], hull[(j + 1) % h]);
        }
    }
    return best.pair;
}
