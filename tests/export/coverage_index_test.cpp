// The coverage index against the walk over every edge it replaces: the same
// answer for every point (the same crossing test, to the bit), and a box is
// whole only when it is.
#include "export/coverage_index.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

using orvik_export::CoverageIndex;
using Polygon = std::vector<std::pair<double, double>>;

bool Walk(const Polygon& polygon, double x, double y) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[i].first, yi = polygon[i].second;
        const double xj = polygon[j].first, yj = polygon[j].second;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// A star of n points (a bay at every other point), a comb of long teeth
// (edges that span every row band), a self-crossing bow tie, and a ring
// with its points on whole pixels (points exactly on edges and vertices).
Polygon Star(int n) {
    Polygon p;
    for (int k = 0; k < n; k++) {
        const double a = 2 * M_PI * k / n, r = k % 2 ? 300 : 480;
        p.push_back({500 + r * std::cos(a), 500 + r * std::sin(a)});
    }
    return p;
}

Polygon Comb(int teeth) {
    Polygon p;
    for (int k = 0; k < teeth; k++) {
        p.push_back({10.0 * k, 1000});
        p.push_back({10.0 * k + 5, 0});
    }
    p.push_back({10.0 * teeth, 1000});
    p.push_back({10.0 * teeth, 1100});
    p.push_back({0, 1100});
    return p;
}

TEST(CoverageIndexTest, EveryPointAsTheWalkOverEveryEdgeSaysAndBoxesOnlyWhenWhole) {
    const std::vector<std::pair<const char*, Polygon>> polygons = {
        {"star of 2000", Star(2000)},
        {"comb", Comb(300)},
        {"bow tie", {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}},
        {"whole pixels", {{100, 100}, {900, 100}, {900, 900}, {500, 500}, {100, 900}}},
        {"a line", {{0, 500}, {1000, 500}, {500, 500}}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anywhere(-50, 1150);
    std::uniform_int_distribution<int> whole(-50, 1150);
    for (const auto& [what, polygon] : polygons) {
        const CoverageIndex index(polygon);
        EXPECT_GT(index.buckets(), 0) << what;
        size_t differ = 0;
        for (int i = 0; i < 20000; i++) {
            const double x = i % 2 ? anywhere(random) : whole(random), y = i % 2 ? anywhere(random) : whole(random);
            differ += index.Contains(x, y) != Walk(polygon, x, y);
        }
        EXPECT_EQ(differ, 0u) << what;
        // A box said to be whole holds no point of the other side.
        for (int i = 0; i < 300; i++) {
            const double x0 = anywhere(random), y0 = anywhere(random), size = 40 * (i % 5) + 1;
            const CoverageIndex::Box box = index.Classify(x0, y0, x0 + size, y0 + size);
            if (box == CoverageIndex::Box::kMixed) continue;
            for (int k = 0; k <= 8; k++)
                for (int m = 0; m <= 8; m++)
                    ASSERT_EQ(Walk(polygon, x0 + size * k / 8, y0 + size * m / 8), box == CoverageIndex::Box::kInside)
                        << what << " box at " << x0 << "," << y0;
        }
    }
    // No polygon: everything is covered.
    const CoverageIndex none({});
    EXPECT_TRUE(none.covers_everything());
    EXPECT_TRUE(none.Contains(-1e9, 1e9));
}

TEST(CoverageIndexTest, LongEdgesTakeFewerBucketsNotMoreMemory) {
    // 3000 teeth that each span the whole height: indexed by as many row
    // bands as keep the entries within 32 an edge, down to one band.
    const Polygon comb = Comb(3000);
    const CoverageIndex index(comb);
    EXPECT_LE(index.buckets(), 64);
    // Short edges (a circle): one band an edge.
    Polygon circle;
    for (int k = 0; k < 20000; k++)
        circle.push_back({500 + 480 * std::cos(2 * M_PI * k / 20000), 500 + 480 * std::sin(2 * M_PI * k / 20000)});
    EXPECT_EQ(CoverageIndex(circle).buckets(), 20000);
}

}  // namespace
