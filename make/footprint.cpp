/*
 * Collects the first and last valid column of each row and turns them into a closed polygon with
 * few points. AddRow fills the rows in any order, and Outline walks them once they are all in,
 * then has SimplifyRing thin the ring with growing tolerance. SimplifyRing cuts the ring into two
 * open chains, and Simplify marks the points of each that must stay.
 */
#include "make/footprint.h"

#include <cmath>

namespace orvik_make {
namespace {

double DistanceToSegment(const PixelPoint& p, const PixelPoint& a, const PixelPoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Clamping t measures to the nearer end when the foot of the perpendicular falls outside the
    // segment; a segment of no length counts as point a.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Marks the points of ring[first..last] to keep; iterative, so that a ring
// of a million points does not recurse that deep.
void Simplify(const std::vector<PixelPoint>& ring, size_t first, size_t last, double tolerance,
              std::vector<char>& keep) {
    std::vector<std::pair<size_t, size_t>> stack{{first, last}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        // Stays at -1 when nothing lies between a and b, so such a span is never split.
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; i++) {
            const double d = DistanceToSegment(ring[i], ring[a], ring[b]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
}

}  // namespace

// A row without valid pixels stores -1 in both, which empty and Outline take as "skip"; gaps
// between first and last are not recorded.
void Footprint::AddRow(int y, const unsigned char* valid, int width) {
    int first = -1, last = -1;
    for (int x = 0; x < width; x++) {
        if (!valid[x]) continue;
        if (first < 0) first = x;
        last = x;
    }
    m_first[y] = first;
    m_last[y] = last;
}

bool Footprint::empty() const {
    for (int v : m_first)
        if (v >= 0) return false;
    return true;
}

std::vector<PixelPoint> SimplifyRing(const std::vector<PixelPoint>& ring, double tolerance) {
    if (ring.size() <= 3) return ring;
    // Split at the point farthest from the first, so that both halves are
    // open chains.
    size_t far = 0;
    double far_d = -1;
    for (size_t i = 1; i < ring.size(); i++) {
        const double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
        if (d > far_d) {
            far_d = d;
            far = i;
        }
    }
    std::vector<PixelPoint> closed(ring);
    // Repeating the first point gives the second chain an end: with 8 points and far = 5 the
    // chains are 0..5 and 5..8. The copy is left out of the result.
    closed.push_back(ring[0]);
    std::vector<char> keep(closed.size(), 0);
    keep[0] = keep[far] = keep[closed.size() - 1] = 1;
    Simplify(closed, 0, far, tolerance, keep);
    Simplify(closed, far, closed.size() - 1, tolerance, keep);
    std::vector<PixelPoint> out;
    for (size_t i = 0; i + 1 < closed.size(); i++)
        if (keep[i]) out.push_back(closed[i]);
    return out;
}

std::vector<PixelPoint> Footprint::Outline(double* tolerance) const {
    // Left ends from the top down, right ends from the bottom up, along
    // the pixels' outer edges.
    std::vector<PixelPoint> ring;
    const int h = static_cast<int>(m_first.size());
    for (int y = 0; y < h; y++) {
        if (m_first[y] < 0) continue;
        // A row 3 valid from 10 to 12 gives x = 9.5 here and 12.5 on the way back, with y from 2.5
        // to 3.5.
        ring.push_back({m_first[y] - 0.5, y - 0.5});
        ring.push_back({m_first[y] - 0.5, y + 0.5});
    }
    for (int y = h - 1; y >= 0; y--) {
        if (m_last[y] < 0) continue;
        ring.push_back({m_last[y] + 0.5, y + 0.5});
        ring.push_back({m_last[y] + 0.5, y - 0.5});
    }
    double t = 0.5;
    std::vector<PixelPoint> out = SimplifyRing(ring, t);
    // Each round starts again from the full ring, so errors do not add up over the rounds. It ends
    // because a large enough tolerance leaves only the two split points.
    while (static_cast<int>(out.size()) > kMaxPoints) {
        t *= 2;
        out = SimplifyRing(ring, t);
    }
    *tolerance = t;
    return out;
}

}  // namespace orvik_make
