// The valid canvas region: where the chart's raster falls in the view, for
// views that start left of or above the chart, end past it, or miss it.
#include <string>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"

namespace {

using render_fixtures::Open;
using render_fixtures::TestChart;
using render_fixtures::ViewAt;

std::vector<wxRect> Rects(const wxRegion& region) {
    std::vector<wxRect> rects;
    for (wxRegionIterator it(region); it; ++it) rects.push_back(it.GetRect());
    return rects;
}

struct RegionCase {
    const char* name;
    int sx, sy;  // source rectangle origin, chart pixels
    double f;    // chart pixels per view pixel
    int w, h;    // view size
    wxRect expected;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class ValidRegionTest : public testing::TestWithParam<RegionCase> {};

TEST_P(ValidRegionTest, IsTheRectangleTheChartCovers) {
    const RegionCase& c = GetParam();
    TestChart tc(320, 240, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    const PlugIn_ViewPort vp = ViewAt(tc, *o.chart, c.sx, c.sy, c.f, c.w, c.h);
    wxRegion region(wxRect(1, 1, 5, 5));  // cleared first
    o.chart->GetValidCanvasRegion(vp, &region);
    ASSERT_EQ(o.chart->View().SourceRect().x, c.sx);
    ASSERT_EQ(o.chart->View().SourceRect().y, c.sy);
    const std::vector<wxRect> rects = Rects(region);
    if (c.expected.IsEmpty()) {
        EXPECT_TRUE(region.IsEmpty()) << c.name;
        return;
    }
    ASSERT_EQ(rects.size(), 1u) << c.name;
    EXPECT_EQ(rects[0], c.expected) << c.name << ": " << rects[0].x << " " << rects[0].y << " " << rects[0].width
                                    << " " << rects[0].height;
}

INSTANTIATE_TEST_SUITE_P(
    Views, ValidRegionTest,
    testing::Values(
        // Chart begins inside the view and ends inside it: (40, 30) to (360, 270).
        RegionCase{"starts_and_ends_inside", -40, -30, 1.0, 400, 300, wxRect(40, 30, 320, 240)},
        // The chart runs past the view on every side.
        RegionCase{"covers_the_view", 100, 50, 1.0, 160, 120, wxRect(0, 0, 160, 120)},
        // Left edge trunc(101 × 0.5) = 50; the chart reaches past the other edges.
        RegionCase{"left_edge_truncated", -101, 0, 2.0, 100, 80, wxRect(50, 0, 50, 80)},
        // Right edge trunc((320 − 10) / 3) = 103, bottom trunc((240 − 20) / 3) = 73.
        RegionCase{"right_and_bottom_truncated", 10, 20, 3.0, 200, 100, wxRect(0, 0, 103, 73)},
        RegionCase{"view_right_of_the_chart", 400, 0, 1.0, 64, 48, wxRect()},
        RegionCase{"view_above_the_chart", 0, -100, 1.0, 64, 48, wxRect()}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST(ValidRegionUndrawable, EmptyForHeaderOnlyChartOrNoScale) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto header_only = Open(tc.Bytes(), 1);
    PlugIn_ViewPort vp = ViewAt(tc, *header_only.chart, 0, 0, 1.0, 32, 24);
    vp.view_scale_ppm = 0.05;
    wxRegion region(wxRect(0, 0, 4, 4));
    header_only.chart->GetValidCanvasRegion(vp, &region);
    EXPECT_TRUE(region.IsEmpty());

    auto full = Open(tc.Bytes());
    for (double ppm : {0.0, -2.0}) {
        PlugIn_ViewPort bad = ViewAt(tc, *full.chart, 0, 0, 1.0, 32, 24);
        bad.view_scale_ppm = ppm;
        wxRegion r(wxRect(0, 0, 4, 4));
        full.chart->GetValidCanvasRegion(bad, &r);
        EXPECT_TRUE(r.IsEmpty()) << ppm;
    }
}

}  // namespace
