// Sequences of views on one chart object, so that the view cache is reused,
// shifted or refilled: pans across, down and diagonally by whole and half
// view pixels and by more than a view; pans the way a host makes them
// (a drag converted with viewpix_to_latlong and offered to AdjustVP); pans
// whose exposed bands lie outside the region; and a pan after the file was
// cut short under the open chart.
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

struct Direction {
    const char* name;
    // Steps in view pixels; the source rectangle moves by step x f chart
    // pixels. Fractions of a pixel miss the whole-reduction grid; a step of a whole
    // view leaves nothing to reuse; the last step repeats the view.
    std::vector<std::pair<double, double>> steps;
};

const Direction kDirections[] = {
    {"across", {{7, 0}, {7, 0}, {-20, 0}, {0.6, 0}, {kViewWidth, 0}, {0, 0}}},
    {"down", {{0, 5}, {0, 5}, {0, -16}, {0, 0.6}, {0, kViewHeight}, {0, 0}}},
    {"diagonal", {{7, 5}, {-3, -4}, {12, -9}, {0.6, 0.6}, {kViewWidth, kViewHeight}, {0, 0}}},
};

TEST(Pans, ByWholeAndPartViewPixelsAtEveryReduction) {
    for (const char* name : {"merc-d7-trailing", "merc-d4-region3", "tm-d7-region3"}) {
        const TestChart& t = TestChartNamed(name);
        for (double f : Reductions()) {
            for (const Direction& dir : kDirections) {
                HostChart c = OpenChart(t.bytes);
                ASSERT_EQ(c.result, 0);
                const double native = NativePPM(*c);
                double sx = CentredX(t, f), sy = CentredY(t, f);
                CaseDigest d;
                DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
                for (const auto& step : dir.steps) {
                    sx += step.first * f;
                    sy += step.second * f;
                    DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
                }
                Digests().Record("pan/" + t.name + "/" + ReductionName(f) + "/" + dir.name, d);
            }
        }
    }
}

// The host's drawing of a drag: the point under the pointer stays under it,
// the proposed view is offered to AdjustVP (which may move its centre onto
// the reduction's grid), then the valid region is drawn.
void Offer(PlugInChartBase& chart, PlugIn_ViewPort& current, PlugIn_ViewPort proposed, CaseDigest& d) {
    const bool moved = chart.AdjustVP(current, proposed);
    d.Line(std::string("adjust ") + (moved ? "moved " : "kept ") + ViewText(proposed));
    current = proposed;
    wxRegion valid;
    chart.GetValidCanvasRegion(current, &valid);
    DrawStep(chart, current, valid, d);
}

// The even-sized view of every case, and an odd-sized one (whose centre is
// its whole middle pixel; a view adjusted again stays where it is).
TEST(Pans, DragsOfferedToAdjustVP) {
    const std::vector<std::pair<int, int>> drags = {{5, 3}, {-11, 0}, {0, 7}, {20, -9}, {1, 1}};
    const struct {
        int w, h;
        const char* suffix;
    } sizes[] = {{kViewWidth, kViewHeight, ""}, {kViewWidth + 1, kViewHeight + 1, "/odd"}};
    for (const auto& size : sizes) {
        const int w = size.w, h = size.h;
        for (const char* name : {"merc-d7-trailing", "poly-d4-trailing", "tm-d7-region3", "merc180-d7-trailing"}) {
            const TestChart& t = TestChartNamed(name);
            for (double f : {1.0, 2.0, 2.5, 4.0, 8.0, 16.0}) {
                HostChart c = OpenChart(t.bytes);
                ASSERT_EQ(c.result, 0);
                PlugIn_ViewPort current;
                current.bValid = false;
                PlugIn_ViewPort vp = t.ViewAt(NativePPM(*c), CentredX(t, f), CentredY(t, f), f, w, h);
                CaseDigest d;
                Offer(*c, current, vp, d);
                for (const auto& drag : drags) {
                    PlugIn_ViewPort p = current;
                    c.ToPosition(current, w / 2 - drag.first, h / 2 - drag.second, &p.clat, &p.clon);
                    Offer(*c, current, p, d);
                }
                // A zoom step out, then a drag at the new scale.
                PlugIn_ViewPort zoom = current;
                zoom.view_scale_ppm = c->GetNearestPreferredScalePPM(current.view_scale_ppm / 2);
                Offer(*c, current, zoom, d);
                PlugIn_ViewPort p = current;
                c.ToPosition(current, w / 2 - 6, h / 2 + 4, &p.clat, &p.clon);
                Offer(*c, current, p, d);
                // The odd one offered again, twice: it stays.
                if (w % 2 == 1) {
                    Offer(*c, current, current, d);
                    Offer(*c, current, current, d);
                }
                Digests().Record("drag/" + t.name + "/" + ReductionName(f) + size.suffix, d);
            }
        }
    }
}

// Exposed bands outside the region are not drawn; a later whole view shows
// what the chart then has.
TEST(Pans, BandsOutsideTheRegion) {
    const TestChart& t = TestChartNamed("merc-d7-trailing");
    for (double f : {2.0, 4.0, 2.5}) {
        HostChart c = OpenChart(t.bytes);
        ASSERT_EQ(c.result, 0);
        const double native = NativePPM(*c);
        double sx = 200.25, sy = 150.25;
        CaseDigest d;
        DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
        const wxRegion left(0, 0, kViewWidth / 2, kViewHeight);
        const wxRegion top(0, 0, kViewWidth, kViewHeight / 2);
        sx += 4 * f;
        DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), left, d);
        sy += 3 * f;
        DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), top, d);
        sx -= 2 * f;
        sy -= 5 * f;
        DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
        Digests().Record("pan/" + t.name + "/" + ReductionName(f) + "/bands-outside-region", d);
    }
}

// Lines that were never decoded cannot be read once the file is cut short;
// those in the line cache still draw.
TEST(Pans, AfterTheFileWasCutShort) {
    const TestChart& t = TestChartNamed("merc-d7-trailing");
    const std::vector<uint8_t>& bytes = t.bytes;
    for (double f : {2.0, 3.0}) {
        HostChart c = OpenChart(bytes);
        ASSERT_EQ(c.result, 0);
        const double native = NativePPM(*c);
        // Rows from 300 drawn (to 432 at f = 2); the file then ends inside
        // line 440.
        double sx = 300.25, sy = 300.25;
        CaseDigest d;
        DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
        const size_t cut = static_cast<size_t>(t.layout.line_offsets[440]) + 5;
        c.file->Write(std::string(bytes.begin(), bytes.begin() + cut));
        for (const auto& step : {std::make_pair(0.0, 10.0), std::make_pair(6.0, 0.0), std::make_pair(-3.0, 4.0)}) {
            sx += step.first * f;
            sy += step.second * f;
            DrawStep(*c, t.ViewAt(native, sx, sy, f, kViewWidth, kViewHeight), FullRegion(), d);
        }
        Digests().Record("pan/" + t.name + "/" + ReductionName(f) + "/after-file-cut", d);
    }
}

}  // namespace
