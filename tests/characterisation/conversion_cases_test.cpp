// Numbers the host reads from an open chart: conversions at fixed positions
// and view pixels, the extent and coverage table, the scale policy and the
// attributes after a header-only and a full open. Doubles are written with
// 17 significant digits, floats with 9, so that any change shows.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "digest_book.h"
#include "draw_steps.h"

namespace {

// Nine significant digits are enough for a float to read back exactly, as 17 are for a double.
std::string Float(float v) {
    char text[24];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Positions on a grid from a tenth of the chart outside its edges to a
// tenth beyond, and for charts across 180° both spellings of longitudes
// near it.
std::vector<std::pair<double, double>> Positions(const TestChart& t) {
    std::vector<std::pair<double, double>> out;
    for (int j = 0; j <= 4; j++)
        for (int i = 0; i <= 4; i++) {
            // The factors are -0.1, 0.2, 0.5, 0.8 and 1.1, so on a chart 200 pixels wide the
            // columns are -20, 40, 100, 160 and 220. The outer ring of the 25 positions lies off
            // the chart.
            const auto ll = t.chart.LatLonAt(t.width() * (-0.1 + 0.3 * i), t.height() * (-0.1 + 0.3 * j));
            out.push_back({ll.first, synthetic::NormaliseLongitude(ll.second)});
        }
    const double lat = t.chart.LatLonAt(t.width() / 2.0, t.height() / 2.0).first;
    // Added for every chart at its middle latitude, which makes 32 positions in all. 180 and -180,
    // 180.1 and -179.9, and 180.5 and -179.5 each name one meridian twice, so a conversion that
    // treats the two spellings differently shows it.
    for (double lon : {179.9, 180.0, -180.0, 180.1, -179.9, 180.5, -179.5}) out.push_back({lat, lon});
    return out;
}

TEST(Conversions, ChartPixelsOfFixedPositions) {
    for (const TestChart& t : TestCharts()) {
        HostChart c = OpenChart(t.bytes);
        ASSERT_EQ(c.result, 0);
        CaseDigest d;
        for (const auto& p : Positions(t)) {
            double x = -12345, y = -12345;  // kept when the chart writes nothing
            c->latlong_to_chartpix(p.first, p.second, x, y);
            // The input goes into the line with the result, so a changed position in the test
            // chart can be told from a changed conversion.
            d.Line(Num(p.first) + " " + Num(p.second) + " -> " + Num(x) + " " + Num(y));
        }
        Digests().Record("conv/" + t.name + "/chartpix", d);
    }
}

TEST(Conversions, ViewPixelsBothWays) {
    const std::vector<std::pair<int, int>> pixels = {{0, 0}, {45, 33}, {89, 65}, {-5, 7}, {200, -30}, {44, 32}};
    for (const TestChart& t : TestCharts()) {
        for (double f : {1.0, 2.5, 8.0}) {
            // Opened afresh for each factor, so that the view set up for one cannot affect the
            // results of the next.
            HostChart c = OpenChart(t.bytes);
            ASSERT_EQ(c.result, 0);
            const PlugIn_ViewPort vp = t.ViewAt(NativePPM(*c), Origin(t.width() / 3.0), Origin(t.height() / 4.0), f, kViewWidth,
                                                kViewHeight);
            CaseDigest d;
            d.Line(ViewText(vp));
            // As a host does before it draws: the view set-up for vp.
            wxRegion valid;
            c->GetValidCanvasRegion(vp, &valid);
            d.Line("valid " + RegionText(valid));
            for (const auto& p : Positions(t)) {
                // Reset for each position: a conversion that writes nothing leaves -12345 in the
                // line instead of the previous result.
                int vx = -12345, vy = -12345;
                c.ToViewPixel(p.first, p.second, &vx, &vy, vp);
                d.Line(Num(p.first) + " " + Num(p.second) + " -> " + std::to_string(vx) + " " + std::to_string(vy));
            }
            for (const auto& p : pixels) {
                double lat = -12345, lon = -12345;
                c.ToPosition(vp, p.first, p.second, &lat, &lon);
                d.Line(std::to_string(p.first) + " " + std::to_string(p.second) + " -> " + Num(lat) + " " + Num(lon));
            }
            Digests().Record("conv/" + t.name + "/viewpix-" + ReductionName(f), d);
        }
    }
}

// A view centred on the middle pixel of a large chart, one chart pixel per
// view pixel: the centre's view pixel and back.
TEST(Conversions, CentreOfALargeChart) {
    synthetic::Layout layout;
    layout.width = 2000;
    layout.height = 1600;
    layout.metres_per_pixel = 10;
    const synthetic::Chart chart(layout);
    HostChart c = OpenChart(chart.Bytes());
    ASSERT_EQ(c.result, 0);
    // Half of 2000 by 1600, so the position is that of the chart's middle pixel.
    const auto ll = chart.LatLonAt(1000, 800);
    const PlugIn_ViewPort vp = synthetic::ViewAt(ll.first, ll.second, NativePPM(*c), 640, 480);
    wxRegion valid;
    c->GetValidCanvasRegion(vp, &valid);
    CaseDigest d;
    int vx = 0, vy = 0;
    c.ToViewPixel(vp.clat, vp.clon, &vx, &vy, vp);
    d.Line("centre -> " + std::to_string(vx) + " " + std::to_string(vy));
    double lat = 0, lon = 0;
    // The middle of the 640 by 480 view, so this should lead back to about the position the view
    // is centred on.
    c.ToPosition(vp, 320, 240, &lat, &lon);
    d.Line("320 240 -> " + Num(lat) + " " + Num(lon));
    double x = 0, y = 0;
    c->latlong_to_chartpix(vp.clat, vp.clon, x, y);
    d.Line("chartpix " + Num(x) + " " + Num(y));
    Digests().Record("conv/merc-2000x1600/centre", d);
}

TEST(Conversions, ExtentAndCoverage) {
    for (const TestChart& t : TestCharts()) {
        for (int flags : {1, 0}) {
            // A separate chart object for each flag, header-only for 1 and full for 0, so nothing
            // read by one open can help the other.
            HostChart c = OpenChart(t.bytes, flags);
            ASSERT_EQ(c.result, 0);
            CaseDigest d;
            _ExtentPI e;
            d.Line(std::string("extent ") + (c->GetChartExtent(&e) ? "true " : "false ") + Num(e.SLAT) + " " +
                   Num(e.WLON) + " " + Num(e.NLAT) + " " + Num(e.ELON));
            const int tables = c->GetCOVREntries();
            d.Line("tables " + std::to_string(tables));
            for (int i = 0; i < tables; i++) {
                const int n = c->GetCOVRTablenPoints(i);
                d.Line("table " + std::to_string(i) + " points " + std::to_string(c->GetCOVRTablePoints(i)) + " " +
                       std::to_string(n));
                const float* p = c->GetCOVRTableHead(i);
                // The table is a run of float pairs, so 4 points take p[0] to p[7]. A null head
                // leaves just the line with the counts.
                for (int k = 0; p && k < n; k++) d.Line(Float(p[2 * k]) + " " + Float(p[2 * k + 1]));
            }
            Digests().Record("conv/" + t.name + (flags == 1 ? "/extent-header-only" : "/extent"), d);
        }
    }
}

TEST(Conversions, ScalePolicy) {
    // Pixels per metre of a 96 dpi display: 96 / 0.0254 is about 3779.5.
    const double kDisplayPPM = 96.0 / 0.0254;
    for (const TestChart& t : TestCharts()) {
        HostChart c = OpenChart(t.bytes);
        ASSERT_EQ(c.result, 0);
        CaseDigest d;
        const double e = NativePPM(*c);
        d.Line("native " + Num(e));
        for (double factor : {1.0, kDisplayPPM}) {
            d.Line("min " + Num(c->GetNormalScaleMin(factor, true)) + " " + Num(c->GetNormalScaleMin(factor, false)) +
                   " max " + Num(c->GetNormalScaleMax(factor, 800)));
        }
        // The requests are multiples of the chart's native resolution, so the same list suits
        // charts of different scales. Each line gives the multiple asked for but the absolute
        // value returned; divide that by the "native" value above to compare the two.
        for (double k : {1.0, 1.5, 1.95, 100.0, 0.5, 0.7, 0.001, 3.0})
            d.Line("preferred " + Num(k) + " " + Num(c->GetNearestPreferredScalePPM(k * e)));
        Digests().Record("scale/" + t.name, d);
    }
}

// An invalid date is caught first because wxDateTime asserts when asked to format one.
std::string DateText(const wxDateTime& date) {
    return date.IsValid() ? std::string(date.Format("%Y-%m-%d").utf8_str()) : "invalid";
}

// Reads the attributes through the plug-in's base class only, as a host would. Related values
// share a line, so a difference in the text points to a small group of getters.
void AddAttributes(PlugInChartBase& c, CaseDigest& d) {
    // Converted as UTF-8, so names with accents give the same bytes under any locale.
    auto text = [](const wxString& s) { return std::string(s.utf8_str()); };
    d.Line("mask " + text(c.GetFileSearchMask()));
    d.Line("name " + text(c.GetName()) + " id " + text(c.GetID()) + " se " + text(c.GetSE()));
    d.Line("type " + std::to_string(c.GetChartType()) + " family " + std::to_string(c.GetChartFamily()) +
           " projection " + std::to_string(c.GetChartProjection()));
    d.Line("scale " + std::to_string(c.GetNativeScale()) + " skew " + Num(c.GetChartSkew()));
    d.Line("datum " + text(c.GetDatumString()) + " soundings " + text(c.GetSoundingsDatum()));
    d.Line("depth units " + text(c.GetDepthUnits()) + " id " + std::to_string(c.GetDepthUnitId()));
    d.Line("edition " + DateText(c.GetEditionDate()) + " published " + text(c.GetPubDate()));
    d.Line("error factor " + Num(c.GetChartErrorFactor()) + " extra " + text(c.GetExtraInfo()));
    d.Line(std::string("ready ") + (c.IsReadyToRender() ? "yes" : "no") + " size " + std::to_string(c.GetSize_X()) +
           "x" + std::to_string(c.GetSize_Y()));
}

TEST(Conversions, Attributes) {
    for (const TestChart& t : TestCharts()) {
        // The two opens are recorded as separate cases, because a header-only chart may answer
        // differently from a fully opened one, for instance in its "ready" line.
        for (int flags : {1, 0}) {
            HostChart c = OpenChart(t.bytes, flags);
            ASSERT_EQ(c.result, 0);
            CaseDigest d;
            AddAttributes(*c, d);
            Digests().Record("attributes/" + t.name + (flags == 1 ? "/header-only" : "/full"), d);
        }
    }
}

}  // namespace
