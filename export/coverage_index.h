// A chart's coverage polygon (in chart pixels) indexed by its edges, so
// that the even-odd test of a point looks only at the edges that span the
// point's row band, and a box that no edge meets is decided by one test:
// the cost of a tile is in proportion to the edges that meet it, not to the
// polygon's points times the tile's pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace orvik_export {

class CoverageIndex {
public:
    // An empty polygon covers everything.
    explicit CoverageIndex(const std::vector<std::pair<double, double>>& polygon);

    bool covers_everything() const { return m_everything; }
    // Even-odd rule: the same crossing test over the same edges as a walk
    // over every edge would make, so the answer is the same to the bit.
    bool Contains(double x, double y) const;

    enum class Box { kInside, kOutside, kMixed };
    // Whether every point of [x0, x1] x [y0, y1] lies inside or every one
    // outside (no edge's box meets it), or edges may cross it.
    Box Classify(double x0, double y0, double x1, double y1) const;

    int buckets() const { return m_buckets; }

private:
    struct Edge {
        double xi, yi, xj, yj;
    };
    int Bucket(double y) const;

    bool m_everything = true;
    std::vector<Edge> m_edges;
    double m_y0 = 0, m_scale = 0;  // bucket = (y - m_y0) * m_scale
    int m_buckets = 1;
    std::vector<uint32_t> m_first;  // bucket b's edges: m_items[m_first[b] .. m_first[b + 1])
    std::vector<uint32_t> m_items;
};

}  // namespace orvik_export
