/*
 * Sorts a polygon's edges into equal horizontal bands of y, then answers point and box questions
 * from the bands they touch. The constructor closes the ring, picks the band count and packs the
 * edge numbers band by band into one array. Building and lookup share Bucket, which never
 * decreases as y grows, so an edge that spans a given y is always listed in that y's band.
 * Classify falls back on Contains once no edge's box meets its box.
 */
#include "export/coverage_index.h"

#include <algorithm>
#include <cmath>

namespace orvik_export {

namespace {

// Buckets at most one an edge and this many in all; the index holds at
// most kEntriesPerEdge entries an edge on average (long edges span many
// buckets: fewer buckets then, down to one, the walk over every edge).
constexpr int kMaxBuckets = 1 << 16;
constexpr size_t kEntriesPerEdge = 32;

}  // namespace

CoverageIndex::CoverageIndex(const std::vector<std::pair<double, double>>& polygon) {
    const size_t n = polygon.size();
    if (n == 0) return;
    m_everything = false;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    m_edges.reserve(n);
    // j trails i by one and starts at the last point, so the edge that closes the ring is
    // included.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        m_edges.push_back({polygon[i].first, polygon[i].second, polygon[j].first, polygon[j].second});
        lo = std::min(lo, polygon[i].second);
        hi = std::max(hi, polygon[i].second);
    }
    m_y0 = lo;
    const double span = hi - lo;
    // A flat or non-finite extent can't be divided into bands, so one bucket takes every edge.
    m_buckets = std::isfinite(span) && span > 0 ? static_cast<int>(std::min<size_t>(n, kMaxBuckets)) : 1;
    // Fewer buckets while the edges would take too many entries.
    for (;;) {
        m_scale = m_buckets > 1 ? m_buckets / span : 0;
        size_t entries = 0;
        for (const Edge& e : m_edges)
            entries += static_cast<size_t>(Bucket(std::max(e.yi, e.yj)) - Bucket(std::min(e.yi, e.yj)) + 1);
        // The fixed 65536 lets small polygons keep their buckets: 200 edges make at most 200 x 200
        // = 40,000 entries. With 100,000 edges of full height, 65,536 buckets halve down to 32.
        if (m_buckets == 1 || entries <= kEntriesPerEdge * n + 65536) break;
        m_buckets /= 2;
    }
    m_first.assign(static_cast<size_t>(m_buckets) + 1, 0);
    for (const Edge& e : m_edges)
        for (int b = Bucket(std::min(e.yi, e.yj)), last = Bucket(std::max(e.yi, e.yj)); b <= last; b++)
            m_first[static_cast<size_t>(b) + 1]++;
    // Counts become start offsets: 2, 0, 3 edges give 0, 2, 2, 5.
    for (size_t b = 1; b < m_first.size(); b++) m_first[b] += m_first[b - 1];
    m_items.resize(m_first.back());
    std::vector<uint32_t> fill(m_first.begin(), m_first.end() - 1);
    for (size_t k = 0; k < m_edges.size(); k++) {
        const Edge& e = m_edges[k];
        for (int b = Bucket(std::min(e.yi, e.yj)), last = Bucket(std::max(e.yi, e.yj)); b <= last; b++)
            m_items[fill[static_cast<size_t>(b)]++] = static_cast<uint32_t>(k);
    }
}

int CoverageIndex::Bucket(double y) const {
    const double b = (y - m_y0) * m_scale;
    // The negated test also sends NaN to bucket 0; a y outside the polygon gets the nearest end
    // bucket.
    if (!(b > 0)) return 0;
    return b >= m_buckets - 1 ? m_buckets - 1 : static_cast<int>(b);
}

bool CoverageIndex::Contains(double x, double y) const {
    if (m_everything) return true;
    const int b = Bucket(y);
    bool inside = false;
    for (uint32_t k = m_first[static_cast<size_t>(b)]; k < m_first[static_cast<size_t>(b) + 1]; k++) {
        const Edge& e = m_edges[m_items[k]];
        // A horizontal edge fails the first test, so the division never meets zero.
        if ((e.yi > y) != (e.yj > y) && x < (e.xj - e.xi) * (y - e.yi) / (e.yj - e.yi) + e.xi) inside = !inside;
    }
    return inside;
}

CoverageIndex::Box CoverageIndex::Classify(double x0, double y0, double x1, double y1) const {
    if (m_everything) return Box::kInside;
    if (!(x0 <= x1 && y0 <= y1)) return Box::kMixed;
    for (int b = Bucket(y0), last = Bucket(y1); b <= last; b++)
        for (uint32_t k = m_first[static_cast<size_t>(b)]; k < m_first[static_cast<size_t>(b) + 1]; k++) {
            const Edge& e = m_edges[m_items[k]];
            // Edge boxes are compared, touching included, so a diagonal edge may give kMixed
            // without crossing.
            if (std::max(e.xi, e.xj) >= x0 && std::min(e.xi, e.xj) <= x1 && std::max(e.yi, e.yj) >= y0 &&
                std::min(e.yi, e.yj) <= y1)
                return Box::kMixed;
        }
    return Contains(x0, y0) ? Box::kInside : Box::kOutside;
}

}  // namespace orvik_export
