// View-port adjustment at integral reductions and the polygon geometry it
// relies on.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"
#include "render/polygon_geometry.h"

namespace {

using render_fixtures::CaptureDebug;
using render_fixtures::Contains;
using render_fixtures::TestChart;
using render_fixtures::ViewAt;

class AdjustVpTest : public testing::TestWithParam<bool> {
protected:
    AdjustVpTest() : tc(320, 240, render_fixtures::Busy) {
        if (GetParam()) tc.chart.AddLinearPolynomials();
        p = render_fixtures::OpenParts(tc);
    }
    void SetUp() override {
        ASSERT_EQ(p->georef.UsesHeaderPolynomials(), GetParam());
        // A complete raster at reduction 3.
        current = ViewAt(tc, *p, 40, 30, 3.0, 64, 48);
        p->Render(current, wxRegion(wxRect(0, 0, 64, 48)));
        ASSERT_TRUE(p->view.CacheValid());
        ASSERT_DOUBLE_EQ(p->view.RasterScaleFactor(), 3.0);
    }
    TestChart tc;
    std::unique_ptr<ChartParts> p;
    PlugIn_ViewPort current;
};

TEST_P(AdjustVpTest, AtReductionTwoSnapsTheCentre) {
    PlugIn_ViewPort proposed = ViewAt(tc, *p, 60.3, 41.7, 2.0, 64, 48);
    const PlugIn_ViewPort before = proposed;
    const wxRect source_before = p->view.SourceRect();
    bool moved = false;
    const std::string out = CaptureDebug(p->view, [&] { moved = p->AdjustVP(current, proposed); });
    ASSERT_TRUE(moved);
    EXPECT_TRUE(Contains(out, " Adjust VP dscale: ")) << out;
    EXPECT_TRUE(Contains(out, " Possible Adjust VP for integer scale: 2\n")) << out;
    EXPECT_DOUBLE_EQ(p->view.RasterScaleFactor(), 2.0);
    EXPECT_EQ(p->view.SourceRect(), source_before);
    EXPECT_EQ(proposed.view_scale_ppm, before.view_scale_ppm);

    double x0, y0, x1, y1;
    p->georef.ToChartPixel(before.clat, before.clon, x0, y0);
    p->georef.ToChartPixel(proposed.clat, proposed.clon, x1, y1);
    // Within one view pixel (2 chart pixels) of where it was.
    EXPECT_LT(std::fabs(x1 - x0), 2.0);
    EXPECT_LT(std::fabs(y1 - y0), 2.0);
    if (GetParam()) {
        // The header polynomials put the centre on the grid of whole view
        // pixels anchored at the last source rectangle.
        const double gx = (x1 - source_before.x) / 2.0, gy = (y1 - source_before.y) / 2.0;
        EXPECT_NEAR(gx, std::round(gx), 1e-3) << x1;
        EXPECT_NEAR(gy, std::round(gy), 1e-3) << y1;
        EXPECT_NE(proposed.clon, before.clon);
    }
}

struct RefusedCase {
    const char* name;
    double f;
    double sx, sy;
    bool last_valid;
    bool cache_valid;
    const char* printed;  // nullptr: nothing printed
};

TEST_P(AdjustVpTest, RefusesAndLeavesTheProposalUnchanged) {
    const RefusedCase cases[] = {
        {"reduction_one", 1.0, 60, 40, true, true, " Adjust VP dscale: "},
        {"reduction_2_00002", 2.00002, 60, 40, true, true, " Adjust VP dscale: "},
        {"magnified_half", 0.5, 60, 40, true, true, " Adjust VP dscale: "},
        {"cache_not_complete", 2.0, 60, 40, true, false, " Adjust VP dscale: "},
        {"current_view_invalid", 2.0, 60, 40, false, true, nullptr},
        {"outside_coverage", 2.0, -400, -300, true, true, nullptr},
        {"no_scale", 0.0, 60, 40, true, true, nullptr},
    };
    for (const RefusedCase& c : cases) {
        PlugIn_ViewPort proposed = ViewAt(tc, *p, c.sx, c.sy, c.f == 0 ? 2.0 : c.f, 64, 48);
        if (c.f == 0) proposed.view_scale_ppm = 0;
        const PlugIn_ViewPort before = proposed;
        PlugIn_ViewPort last = current;
        last.bValid = c.last_valid;
        // The current view drawn again (a cache left invalid by the case
        // before is filled anew), then the case's cache state.
        p->Render(current, wxRegion(wxRect(0, 0, 64, 48)));
        ASSERT_TRUE(p->view.CacheValid()) << c.name;
        if (!c.cache_valid) p->view.InvalidateCache();
        bool moved = true;
        const std::string out = CaptureDebug(p->view, [&] { moved = p->AdjustVP(last, proposed); });
        EXPECT_FALSE(moved) << c.name;
        EXPECT_EQ(proposed.clat, before.clat) << c.name;
        EXPECT_EQ(proposed.clon, before.clon) << c.name;
        EXPECT_FALSE(Contains(out, "Possible Adjust VP")) << c.name;
        if (c.printed)
            EXPECT_TRUE(Contains(out, c.printed)) << c.name << ": " << out;
        else
            EXPECT_EQ(out, "") << c.name;
        EXPECT_DOUBLE_EQ(p->view.RasterScaleFactor(), 3.0) << c.name;
    }
}

// A view adjusted again stays where it is, whatever its size: an odd width
// or height at an integral reduction (as the preferred scales give) used to
// move the centre a view pixel right and down on every adjustment with the
// internal solution (a 375 x 459 view at reduction 4 went 16 chart pixels in
// four calls).
TEST_P(AdjustVpTest, AViewAdjustedAgainStaysWhereItIs) {
    const struct {
        int w, h;
        double f;
    } views[] = {{64, 48, 2.0}, {65, 48, 2.0}, {64, 49, 3.0}, {75, 91, 4.0}, {375, 459, 4.0}, {33, 33, 2.0}};
    for (const auto& v : views) {
        SCOPED_TRACE(::testing::Message() << v.w << " x " << v.h << " at " << v.f);
        // Centred at chart pixel (150.3, 110.7).
        PlugIn_ViewPort proposed = ViewAt(tc, *p, 150.3 - v.w * v.f / 2, 110.7 - v.h * v.f / 2, v.f, v.w, v.h);
        ASSERT_TRUE(p->AdjustVP(current, proposed));
        double x0 = 0, y0 = 0;
        p->georef.ToChartPixel(proposed.clat, proposed.clon, x0, y0);
        for (int call = 0; call < 4; call++) ASSERT_TRUE(p->AdjustVP(current, proposed));
        double x1 = 0, y1 = 0;
        p->georef.ToChartPixel(proposed.clat, proposed.clon, x1, y1);
        EXPECT_NEAR(x1, x0, 1e-3);
        EXPECT_NEAR(y1, y0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AdjustVpTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "HeaderPolynomials" : "InternalSolution");
                         });

// Square of (latitude, longitude) corners 0..10.
const float kSquare[] = {0, 0, 0, 10, 10, 10, 10, 0};

struct PointCase {
    const char* name;
    float lat, lon;
    bool inside;
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PolygonPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(PolygonPointTest, CrossingCountAndVertexRule) {
    const PointCase& c = GetParam();
    EXPECT_EQ(IsPointInPolygon(kSquare, 4, c.lon, c.lat), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PolygonPointTest,
    testing::Values(PointCase{"inside_one_crossing", 5, 5, true},
                    PointCase{"west_two_crossings", 5, -5, false},
                    PointCase{"east_no_crossing", 5, 20, false},
                    PointCase{"north", 15, 5, false},
                    // The ray from this corner crosses two edges; the vertex rule makes it inside.
                    PointCase{"vertex_even_count", 0, 0, true},
                    PointCase{"other_vertex", 10, 10, true}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

TEST(PolygonGeometry, VertexWithEvenCrossingCount) {
    const GeoPoint2 t{0, 0}, far{0, 1000000.0f};
    int crossings = 0;
    for (int i = 0; i < 4; i++) {
        const GeoPoint2 a{kSquare[2 * i], kSquare[2 * i + 1]};
        const GeoPoint2 b{kSquare[2 * ((i + 1) % 4)], kSquare[2 * ((i + 1) % 4) + 1]};
        if (SegmentsIntersect(t, far, a, b)) crossings++;
    }
    EXPECT_EQ(crossings, 2);
}

TEST(PolygonGeometry, SideOfCountsPointsOnTheLineAsMinusOne) {
    EXPECT_EQ(SideOf({0, 0}, {1, 1}, {2, 2}), -1);
    EXPECT_EQ(SideOf({0, 0}, {0, 1}, {1, 0}), 1);   // (1 × 1) > (0 × 0)
    EXPECT_EQ(SideOf({0, 0}, {0, 1}, {-1, 0}), -1);
    EXPECT_TRUE(SegmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FALSE(SegmentsIntersect({0, 0}, {1, 1}, {3, 0}, {3, 5}));
}

TEST(PolygonGeometry, SinglePointPolygonTestsOnlyItsClosingEdge) {
    const float one[] = {3, 4};
    EXPECT_TRUE(IsPointInPolygon(one, 1, 4, 3));
    EXPECT_FALSE(IsPointInPolygon(one, 1, 5, 3));
}

}  // namespace
