// Single views of a freshly opened chart: every reduction, views that lie
// inside the chart and across its edges, and regions of every kind that
// choose the drawing path (whole view, valid region, one rectangle, a few
// and many rectangles, none).
#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

struct Position {
    const char* name;
    // Source rectangle origin for a view of f chart pixels per view pixel.
    double (*x)(const TestChart&, double f);
    double (*y)(const TestChart&, double f);
};

const Position kPositions[] = {
    {"centre", CentredX, CentredY},
    {"top-left", [](const TestChart&, double f) { return Origin(-kViewWidth * f / 3); },
     [](const TestChart&, double f) { return Origin(-kViewHeight * f / 4); }},
    {"bottom-right", [](const TestChart& t, double f) { return Origin(t.width() - kViewWidth * f * 2 / 3); },
     [](const TestChart& t, double f) { return Origin(t.height() - kViewHeight * f / 2); }},
};

TEST(Views, EveryChartAtEveryReductionInsideAndAcrossTheEdges) {
    for (const TestChart& t : TestCharts()) {
        for (double f : Reductions()) {
            for (const Position& p : kPositions) {
                HostChart c = OpenChart(t.bytes);
                ASSERT_EQ(c.result, 0) << t.name;
                const PlugIn_ViewPort vp = t.ViewAt(NativePPM(*c), p.x(t, f), p.y(t, f), f, kViewWidth, kViewHeight);
                CaseDigest d;
                DrawStep(*c, vp, FullRegion(), d);
                Digests().Record("view/" + t.name + "/" + ReductionName(f) + "/" + p.name, d);
            }
        }
    }
}

TEST(Views, RegionsOfEveryKind) {
    const TestChart& t = TestChartNamed("merc-d7-trailing");
    struct Kind {
        const char* name;
        bool at_corner;  // where the valid region is smaller than the view
        wxRegion (*region)(PlugInChartBase&, const PlugIn_ViewPort&);
    };
    const Kind kinds[] = {
        {"valid", true,
         [](PlugInChartBase& c, const PlugIn_ViewPort& vp) {
             wxRegion r;
             c.GetValidCanvasRegion(vp, &r);
             return r;
         }},
        {"one-rect", false,
         [](PlugInChartBase&, const PlugIn_ViewPort&) {
             return wxRegion(kViewWidth / 4, kViewHeight / 4, kViewWidth / 2, kViewHeight / 3);
         }},
        {"four-rects", false, [](PlugInChartBase&, const PlugIn_ViewPort&) { return Fragmented(4); }},
        {"seven-rects", false, [](PlugInChartBase&, const PlugIn_ViewPort&) { return Fragmented(7); }},
        {"twenty-four-rects", false, [](PlugInChartBase&, const PlugIn_ViewPort&) { return Fragmented(24); }},
        {"empty", false, [](PlugInChartBase&, const PlugIn_ViewPort&) { return wxRegion(); }},
    };
    for (double f : Reductions()) {
        for (const Kind& k : kinds) {
            HostChart c = OpenChart(t.bytes);
            ASSERT_EQ(c.result, 0);
            const Position& p = kPositions[k.at_corner ? 1 : 0];
            const PlugIn_ViewPort vp = t.ViewAt(NativePPM(*c), p.x(t, f), p.y(t, f), f, kViewWidth, kViewHeight);
            CaseDigest d;
            DrawStep(*c, vp, k.region(*c, vp), d);
            Digests().Record("region/" + t.name + "/" + ReductionName(f) + "/" + k.name, d);
        }
    }
}

// A view of no pixels after a drawn one: what the chart then reports for
// the view set-up, and a conversion that depends on it.
TEST(Views, EmptyViewAfterADrawnOne) {
    for (const char* name : {"merc-d7-trailing", "poly-d4-trailing"}) {
        const TestChart& t = TestChartNamed(name);
        for (const auto& size : {std::make_pair(0, kViewHeight), std::make_pair(kViewWidth, 0)}) {
            HostChart c = OpenChart(t.bytes);
            ASSERT_EQ(c.result, 0);
            const double native = NativePPM(*c);
            CaseDigest d;
            DrawStep(*c, t.ViewAt(native, 100.25, 80.25, 2, kViewWidth, kViewHeight), FullRegion(), d);
            PlugIn_ViewPort empty = t.ViewAt(native, 200.25, 150.25, 4, kViewWidth, kViewHeight);
            empty.pix_width = size.first;
            empty.pix_height = size.second;
            AddBitmap(d, &c->RenderRegionView(empty, FullRegion()), FullRegion(size.first, size.second));
            d.Line("factor " + Num(c->GetRasterScaleFactor()));
            int vx = 0, vy = 0;
            c.ToViewPixel(empty.clat, empty.clon, &vx, &vy, empty);
            d.Line("viewpix " + std::to_string(vx) + " " + std::to_string(vy));
            Digests().Record("view/" + t.name + "/empty-" + std::to_string(size.first) + "x" +
                                 std::to_string(size.second) + "-after-r2",
                             d);
        }
    }
}

}  // namespace
