// Three points off one line, and the plane through them.
#include "georef/spanning_triangle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SpanningTriangle, FoundOnlyForPointsOffOneLine) {
    const struct {
        const char* name;
        std::vector<double> x, y;
        bool found;
        double min_height = 0;
    } cases[] = {
        {"none", {}, {}, false},
        {"two", {0, 5}, {0, 5}, false},
        {"one place three times", {2, 2, 2}, {3, 3, 3}, false},
        {"one column", {100, 100, 100, 100}, {0, 50, 399, 7}, false},
        {"one slanted line", {0, 300, 600, 150}, {0, 200, 400, 100}, false},
        // Ten million metres long and a metre off the line: under a millionth.
        {"nearly one line", {0, 1e7, 5e6}, {0, 0, 0.9}, false},
        {"a millionth and more off", {0, 1e7, 5e6}, {0, 0, 11}, true},
        {"the first point repeated, then one off", {1, 1, 1, 4, 2}, {1, 1, 1, 1, 9}, true},
        {"a corner last", {0, 10, 20, 30, 0}, {0, 0, 0, 0, 1}, true},
        // Whole pixels on one slanted line: 0.14 pixel off it, which the
        // rounding to whole pixels gives; more than a pixel off is off.
        {"whole pixels on a slanted line", {0, 300, 599}, {0, 200, 399}, true},
        {"whole pixels on a slanted line, a pixel needed", {0, 300, 599}, {0, 200, 399}, false, 1.0},
        {"two pixels off, a pixel needed", {0, 300, 599}, {0, 202, 399}, true, 1.0},
        {"metres of a plane, 40 m needed", {0, 12000, 24000}, {0, 8030, 16000}, false, 40.0},
        {"metres of a plane, 40 m off", {0, 12000, 24000}, {0, 8060, 16000}, true, 40.0},
    };
    for (const auto& c : cases) {
        const SpanningTriangle t =
            FindSpanningTriangle(c.x.data(), c.y.data(), static_cast<int>(c.x.size()), c.min_height);
        EXPECT_EQ(t.found, c.found) << c.name;
    }
}

TEST(SpanningTriangle, PlaneThroughTheThreePoints) {
    // v = 7 - 2x + 0.5y at points spread unevenly, with the triangle's
    // corners among them.
    const std::vector<double> x = {3, 8, -4, 3.5, 100}, y = {1, -6, 12, 1.25, 40};
    std::vector<double> v;
    for (size_t i = 0; i < x.size(); i++) v.push_back(7 - 2 * x[i] + 0.5 * y[i]);
    const SpanningTriangle t = FindSpanningTriangle(x.data(), y.data(), static_cast<int>(x.size()));
    ASSERT_TRUE(t.found);
    double c0 = 0, c1 = 0, c2 = 0;
    PlaneThrough(t, x.data(), y.data(), v.data(), c0, c1, c2);
    EXPECT_NEAR(c0, 7, 1e-12);
    EXPECT_NEAR(c1, -2, 1e-12);
    EXPECT_NEAR(c2, 0.5, 1e-12);
}

}  // namespace
