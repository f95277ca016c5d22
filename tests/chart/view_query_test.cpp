// The chart query's view conversions (orvik_chart_view_pixel_to_position,
// orvik_chart_position_to_view_pixel) give, for a view, the very numbers of
// the chart's own conversions right after that view was set up for drawing,
// and keep giving them after other views were drawn.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/region.h>

#include "chart/chart_query.h"
#include "support/synthetic_charts.h"

namespace {

struct ChartCase {
    const char* name;
    synthetic::Projection projection;
    double centre_lon;
    double projection_parameter;
    bool polynomials;
    const char* datum;  // empty: the header's "DTM" shift
    // The chart's own conversions read what the last view set up (the
    // datum offsets of its centre, or its source rectangle).
    bool last_view_matters;
};

const ChartCase kCharts[] = {
    {"Mercator", synthetic::Projection::kMercator, 10.3, 54.0, false, "WGS 84", false},
    {"MercatorEuropean1950", synthetic::Projection::kMercator, 10.3, 54.0, false, "European 1950", true},
    {"TransverseMercator", synthetic::Projection::kTransverseMercator, 10.3, 9.0, false, "WGS 84", false},
    {"HeaderPolynomialsDtmShift", synthetic::Projection::kMercator, 10.3, 54.0, true, "", true},
    {"MercatorAcross180", synthetic::Projection::kMercator, 180.0, 54.0, false, "European 1950", true},
};

// A view: its centre at chart pixel (x, y), f chart pixels a view pixel.
struct ViewCase {
    const char* name;
    double x, y, f;
    int width, height;
    double rotation;  // radians; the chart draws north up whatever it says
    double centre_lon_turn;  // added to the centre's longitude (a view given across 180)
};

const ViewCase kViews[] = {
    {"native", 300, 200, 1, 640, 480, 0, 0},
    {"reduced2.5-off-centre", 120.25, 330.5, 2.5, 400, 300, 0, 0},
    {"magnified", 450, 80, 0.5, 320, 240, 0, 0},
    {"odd-size-reduced3", 10, 390, 3, 301, 211, 0, 0},
    {"rotated", 250, 150, 1.37, 400, 300, 0.6, 0},
    {"centre-a-turn-east", 300, 200, 2, 400, 300, 0, 360},
    {"centre-a-turn-west", 300, 200, 2, 400, 300, 0, -360},
};

synthetic::Layout LayoutOf(const ChartCase& c) {
    synthetic::Layout layout;
    layout.projection = c.projection;
    layout.projection_parameter = c.projection_parameter;
    layout.centre_lon = c.centre_lon;
    layout.width = 600;
    layout.height = 400;
    layout.metres_per_pixel = 40;
    layout.grid = 4;
    return layout;
}

std::vector<uint8_t> ChartBytes(const ChartCase& c) {
    synthetic::Chart chart(LayoutOf(c));
    if (c.polynomials) chart.AddLinearPolynomials();
    chart.description().datum = c.datum;
    if (std::string(c.datum).empty()) chart.description().dtm = orvik::writer::DatumShift{1.8, -3.6};
    return chart.Bytes();
}

PlugIn_ViewPort ViewOf(const ChartCase& c, const ViewCase& v, double native_ppm) {
    const auto ll = synthetic::Chart(LayoutOf(c)).LatLonAt(v.x, v.y);
    PlugIn_ViewPort vp;
    vp.clat = ll.first;
    vp.clon = synthetic::NormaliseLongitude(ll.second) + v.centre_lon_turn;
    vp.view_scale_ppm = native_ppm / v.f;
    vp.rotation = v.rotation;
    vp.pix_width = v.width;
    vp.pix_height = v.height;
    vp.rv_rect = wxRect(0, 0, v.width, v.height);
    vp.bValid = true;
    return vp;
}

struct ViewNumbers {
    std::vector<double> lat, lon;  // of the view pixels
    std::vector<int> x, y;         // of the positions
};

std::vector<std::pair<int, int>> ViewPixels(const PlugIn_ViewPort& vp) {
    const int w = vp.pix_width, h = vp.pix_height;
    return {{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}, {-37, 15}, {w + 40, -25}, {123, 77}, {w / 2 - 1, h / 2 + 1}};
}

// Positions: those of the view pixels above (as the chart's own conversion
// gives them), both spellings of a longitude near 180, a far-off one.
std::vector<std::pair<double, double>> Positions(const std::vector<double>& lat, const std::vector<double>& lon) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < lat.size(); i++) out.push_back({lat[i], lon[i]});
    out.push_back({lat[1], 179.95});
    out.push_back({lat[1], -179.95});
    out.push_back({lat[1] + 0.01, lon[1] - 0.02});
    out.push_back({-30, lon[1] + 90});
    return out;
}

TEST(ViewQuery, GivesTheChartsOwnViewConversionsOfTheSameView) {
    for (const ChartCase& c : kCharts) {
        synthetic::OpenedChart opened = synthetic::OpenBytes(ChartBytes(c));
        ASSERT_EQ(opened.result, 0) << c.name;
        ChartOrvik& chart = *opened.chart;
        const double native = chart.GetNearestPreferredScalePPM(1e300) / 64;
        for (const ViewCase& v : kViews) {
            SCOPED_TRACE(std::string(c.name) + " " + v.name);
            const PlugIn_ViewPort vp = ViewOf(c, v, native);
            // As a host does before it draws: the view set up for vp.
            wxRegion valid;
            chart.GetValidCanvasRegion(vp, &valid);
            ViewNumbers own;
            for (const auto& p : ViewPixels(vp)) {
                double lat = NAN, lon = NAN;
                chart.viewpix_to_latlong(vp, p.first, p.second, &lat, &lon);
                own.lat.push_back(lat);
                own.lon.push_back(lon);
                double qlat = -1, qlon = -1;
                ASSERT_TRUE(orvik_chart_view_pixel_to_position(&chart, &vp, p.first, p.second, &qlat, &qlon))
                    << p.first << "," << p.second;
                EXPECT_EQ(qlat, lat) << p.first << "," << p.second;
                EXPECT_EQ(qlon, lon) << p.first << "," << p.second;
            }
            const auto positions = Positions(own.lat, own.lon);
            for (const auto& p : positions) {
                int x = -12345, y = -12345;
                chart.latlong_to_viewpix(p.first, p.second, &x, &y, vp);
                own.x.push_back(x);
                own.y.push_back(y);
                int qx = -1, qy = -1;
                ASSERT_TRUE(orvik_chart_position_to_view_pixel(&chart, &vp, p.first, p.second, &qx, &qy));
                EXPECT_EQ(qx, x) << p.first << "," << p.second;
                EXPECT_EQ(qy, y) << p.first << "," << p.second;
            }

            // Another view drawn: the query's answers for vp stay, while
            // the chart's own follow the view drawn last where it matters.
            PlugIn_ViewPort other = ViewOf(c, ViewCase{"other", 40, 30, 4, 200, 150, 0, 0}, native);
            chart.RenderRegionView(other, wxRegion(0, 0, other.pix_width, other.pix_height));
            bool own_moved = false;
            const auto pixels = ViewPixels(vp);
            for (size_t i = 0; i < pixels.size(); i++) {
                double qlat = -1, qlon = -1, lat = NAN, lon = NAN;
                ASSERT_TRUE(orvik_chart_view_pixel_to_position(&chart, &vp, pixels[i].first, pixels[i].second, &qlat,
                                                               &qlon));
                EXPECT_EQ(qlat, own.lat[i]);
                EXPECT_EQ(qlon, own.lon[i]);
                chart.viewpix_to_latlong(vp, pixels[i].first, pixels[i].second, &lat, &lon);
                own_moved = own_moved || lat != own.lat[i] || lon != own.lon[i];
            }
            for (size_t i = 0; i < positions.size(); i++) {
                int qx = -1, qy = -1;
                ASSERT_TRUE(orvik_chart_position_to_view_pixel(&chart, &vp, positions[i].first, positions[i].second,
                                                               &qx, &qy));
                EXPECT_EQ(qx, own.x[i]);
                EXPECT_EQ(qy, own.y[i]);
            }
            EXPECT_EQ(own_moved, c.last_view_matters);
        }
    }
}

// The viewer converts views it has not drawn yet (the zoomed view of a
// zoom about the pointer, the second step of centring on a chart pixel):
// their centre pixel is their centre, whatever view is on the screen.
TEST(ViewQuery, AViewNotYetDrawnConvertsAsItsOwn) {
    for (const ChartCase& c : kCharts) {
        SCOPED_TRACE(c.name);
        synthetic::OpenedChart opened = synthetic::OpenBytes(ChartBytes(c));
        ASSERT_EQ(opened.result, 0);
        ChartOrvik& chart = *opened.chart;
        const double native = chart.GetNearestPreferredScalePPM(1e300) / 64;
        const PlugIn_ViewPort shown = ViewOf(c, kViews[0], native);
        chart.RenderRegionView(shown, wxRegion(0, 0, shown.pix_width, shown.pix_height));
        for (double zoom : {2.0, 0.5}) {
            PlugIn_ViewPort proposed = ViewOf(c, ViewCase{"proposed", 350, 180, 1 / zoom, 640, 480, 0, 0}, native);
            double lat = NAN, lon = NAN;
            ASSERT_TRUE(orvik_chart_view_pixel_to_position(&chart, &proposed, 320, 240, &lat, &lon));
            double x = NAN, y = NAN, cx = NAN, cy = NAN;
            ASSERT_TRUE(chart.PositionToPixel(lat, lon, &x, &y));
            ASSERT_TRUE(chart.PositionToPixel(proposed.clat, proposed.clon, &cx, &cy));
            // Within a view pixel of the proposed view.
            EXPECT_LT(std::hypot(x - cx, y - cy), 1.5 / zoom) << zoom;
        }
    }
}

TEST(ViewQuery, RefusesWhatItCannotConvertAndLeavesTheOutputs) {
    const ChartCase& c = kCharts[0];
    const std::vector<uint8_t> bytes = ChartBytes(c);
    synthetic::OpenedChart full = synthetic::OpenBytes(bytes);
    ASSERT_EQ(full.result, 0);
    const double native = full.chart->GetNearestPreferredScalePPM(1e300) / 64;
    const PlugIn_ViewPort good = ViewOf(c, kViews[0], native);
    PlugIn_ViewPort no_scale = good, negative_scale = good, nan_centre = good, infinite_scale = good;
    no_scale.view_scale_ppm = 0;
    negative_scale.view_scale_ppm = -native;
    infinite_scale.view_scale_ppm = INFINITY;
    nan_centre.clon = NAN;
    synthetic::OpenedChart header_only = synthetic::OpenBytes(bytes, PI_HEADER_ONLY);
    ASSERT_EQ(header_only.result, 0);
    ChartOrvik unopened;

    const struct {
        const char* name;
        const PlugInChartBase* chart;
        const PlugIn_ViewPort* vp;
        double lat, lon;
    } refused[] = {
        {"no scale", full.chart.get(), &no_scale, good.clat, good.clon},
        {"negative scale", full.chart.get(), &negative_scale, good.clat, good.clon},
        {"infinite scale", full.chart.get(), &infinite_scale, good.clat, good.clon},
        {"centre not a number", full.chart.get(), &nan_centre, good.clat, good.clon},
        {"no view", full.chart.get(), nullptr, good.clat, good.clon},
        {"position not a number", full.chart.get(), &good, NAN, good.clon},
        {"header only", header_only.chart.get(), &good, good.clat, good.clon},
        {"never opened", &unopened, &good, good.clat, good.clon},
        {"no chart", nullptr, &good, good.clat, good.clon},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        double lat = 7, lon = 7;
        int x = 7, y = 7;
        if (std::isfinite(r.lat)) {
            EXPECT_FALSE(orvik_chart_view_pixel_to_position(r.chart, r.vp, 10, 10, &lat, &lon));
        }
        EXPECT_FALSE(orvik_chart_position_to_view_pixel(r.chart, r.vp, r.lat, r.lon, &x, &y));
        EXPECT_EQ(lat, 7);
        EXPECT_EQ(lon, 7);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 7);
    }
    // Null outputs are refused, not written through.
    EXPECT_FALSE(orvik_chart_view_pixel_to_position(full.chart.get(), &good, 1, 1, nullptr, nullptr));
    EXPECT_FALSE(orvik_chart_position_to_view_pixel(full.chart.get(), &good, good.clat, good.clon, nullptr, nullptr));
}

}  // namespace
