// Conversions between latitude/longitude, chart pixels and view pixels in
// the four modes: header polynomials, internal Transverse Mercator, internal
// Mercator and the view-port Mercator.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "georef/datum_table.h"
#include "support/chart_parts.h"
#include "support/synthetic_charts.h"

namespace {

using synthetic::Chart;
using synthetic::Layout;
using synthetic::OpenBytes;
using synthetic::OpenedChart;
using synthetic::Projection;

using synthetic::ViewAt;

// Sets up the view whose source rectangle is source (one chart pixel a view
// pixel), as the host's last view would leave it, with no datum offsets.
void ShowSource(ChartParts& chart, const wxRect& source) {
    chart.georef.SetDatumIndex(kWgs84DatumIndex);
    chart.view.PrepareViewPort(ViewAt(source.y + source.height / 2.0, source.x + source.width / 2.0,
                                      chart.georef.PixelsPerMetre(), source.width, source.height));
    ASSERT_EQ(chart.view.SourceRect(), source);
    ASSERT_EQ(chart.georef.LatOffset(), 0);
}

// The host's view set up on an opened chart, as it sets one up before it
// draws (the valid region sets the view up).
void PrepareView(ChartOrvik& chart, const PlugIn_ViewPort& vp) {
    wxRegion region;
    chart.GetValidCanvasRegion(vp, &region);
}

// A georeference in mode A whose polynomials are the identity: chart pixel
// (x, y) = polynomial longitude and latitude, and back; with a view over
// it, both built directly.
struct IdentityPolynomialChart : ::testing::Test {
    ChartParts chart;
    void SetUp() override {
        chart.georef.UseHeaderPolynomials(true);
        chart.georef.Records().wpx[1] = 1;  // px = lon'
        chart.georef.Records().wpy[2] = 1;  // py = lat'
        chart.georef.Records().pwx[1] = 1;  // lon = X
        chart.georef.Records().pwy[2] = 1;  // lat = Y
        chart.georef.SetPixelsPerMetre(1);
        chart.georef.SetOffsets(0, 0);
    }
};

TEST_F(IdentityPolynomialChart, CphShiftsTheLongitudeBothWays) {
    chart.georef.Records().cph = 180;
    struct Case {
        double lon, px;
    };
    for (const Case& c : {Case{170, -10}, Case{-170, 10}, Case{0, -180}}) {
        double px = 0, py = 0;
        chart.latlong_to_chartpix(20, c.lon, px, py);
        EXPECT_DOUBLE_EQ(px, c.px) << c.lon;
        EXPECT_DOUBLE_EQ(py, 20);
    }
    const PlugIn_ViewPort vp = ViewAt(0, 0, 1, 100, 100);
    struct Back {
        int vx;
        double lon;
    };
    for (const Back& b : {Back{-10, 170}, Back{10, -170}}) {
        double lat = 0, lon = 0;
        chart.viewpix_to_latlong(vp, b.vx, 7, &lat, &lon);
        EXPECT_DOUBLE_EQ(lon, b.lon) << b.vx;
        EXPECT_DOUBLE_EQ(lat, 7);
    }
}

TEST_F(IdentityPolynomialChart, CrossingChartTakesWesternLongitudesPast180) {
    chart.georef.SetCrosses180(true);
    for (double cph : {0.0, 10.0}) {
        chart.georef.Records().cph = cph;
        double px = 0, py = 0;
        chart.latlong_to_chartpix(0, -179, px, py);
        EXPECT_DOUBLE_EQ(px, 181 - cph);
    }
}

TEST_F(IdentityPolynomialChart, LongitudeIsNotWrapped) {
    chart.georef.Records().pwx[0] = 185;  // lon = 185 + X
    chart.georef.Records().pwx[1] = 0;
    double lat = 0, lon = 0;
    chart.viewpix_to_latlong(ViewAt(0, 0, 1, 100, 100), 0, 0, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, 185);
}

TEST_F(IdentityPolynomialChart, ViewPixelsCountFromTheLastSourceRectangle) {
    ShowSource(chart, wxRect(100, 40, 50, 50));
    // Two chart pixels per view pixel; the view port's own centre plays no part.
    const PlugIn_ViewPort vp = ViewAt(-60, 123, 0.5, 100, 100);
    int vx = 0, vy = 0;
    chart.latlong_to_viewpix(50, 150, &vx, &vy, vp);
    EXPECT_EQ(vx, 25);
    EXPECT_EQ(vy, 5);
    double lat = 0, lon = 0;
    chart.viewpix_to_latlong(vp, 25, 5, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, 150);
    EXPECT_DOUBLE_EQ(lat, 50);
    // Datum offsets enter on the way in and leave on the way out.
    chart.georef.SetOffsets(2, -4);
    chart.viewpix_to_latlong(vp, 25, 5, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, 154);
    EXPECT_DOUBLE_EQ(lat, 48);
    chart.latlong_to_viewpix(48, 154, &vx, &vy, vp);
    EXPECT_EQ(vx, 25);
    EXPECT_EQ(vy, 5);
}

// A view pixel whose chart position lies a rounding error short of a whole
// column or row is that column or row: 49 view pixels at 1/49 chart pixel
// each are 0.9999999999999999 of a chart pixel in doubles.
TEST_F(IdentityPolynomialChart, ViewPixelOnAWholeChartPixelIsThatPixel) {
    ShowSource(chart, wxRect(10, 20, 50, 50));
    const PlugIn_ViewPort vp = ViewAt(0, 0, 49, 100, 100);
    ASSERT_LT(49 * (1.0 / 49), 1.0);
    double lat = 0, lon = 0;
    chart.viewpix_to_latlong(vp, 49, 98, &lat, &lon);
    EXPECT_EQ(lon, 11);
    EXPECT_EQ(lat, 22);
    chart.viewpix_to_latlong(vp, 48, 97, &lat, &lon);
    EXPECT_EQ(lon, 10);
    EXPECT_EQ(lat, 21);
}

// Positions far off the chart give pixels at the ends of the int range; the
// view pixel counted from a source rectangle left of the origin must still
// saturate, not wrap (found by fuzzing).
TEST_F(IdentityPolynomialChart, FarOffPositionsSaturate) {
    ShowSource(chart, wxRect(-64, -96, 50, 50));
    const PlugIn_ViewPort vp = ViewAt(0, 0, 1, 100, 100);
    int vx = 0, vy = 0;
    // The chart pixel saturates at INT_MIN; counted from the source origin
    // at (−64, −96) it lies 64 and 96 pixels inside the range, and the
    // rounding as written (truncate(v + 0.5)) moves it one more toward zero.
    chart.latlong_to_viewpix(-1e12, -1e12, &vx, &vy, vp);
    EXPECT_EQ(vx, INT_MIN + 65);
    EXPECT_EQ(vy, INT_MIN + 97);
    chart.latlong_to_viewpix(1e12, 1e12, &vx, &vy, vp);
    EXPECT_EQ(vx, INT_MAX);
    EXPECT_EQ(vy, INT_MAX);
}

// A Mercator chart of 2000 x 1600 pixels of 20 m with grid x grid reference
// points.
Layout Mercator2000x1600(int grid) {
    Layout l;
    l.width = 2000;
    l.height = 1600;
    l.metres_per_pixel = 20;
    l.grid = grid;
    return l;
}

// A position within a millionth of a pixel of a whole pixel counts as that
// pixel: on a chart placed exactly by its four corners, the centre of a view
// at a whole chart pixel such as (1000, 800) comes out of the fit a few
// 1e-8 pixel either side of it.
TEST(ConversionsMercator, ViewCentredOnAWholePixelHasItAtTheMiddleViewPixel) {
    Chart chart(Mercator2000x1600(2));
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    ASSERT_EQ(ch.Georef().Mode(), ChartGeoreference::ConversionMode::kMercator);
    // The corners as the chart holds them (single precision) place it: the
    // longitude is linear in the column and the Mercator northing in the row.
    const double west = ch.ReferencePoints()[0].lon, east = ch.ReferencePoints()[3].lon;
    const double north_top = synthetic::MercatorXY(ch.ReferencePoints()[0].lat, 0, 0, 0).second;
    const double north_bottom = synthetic::MercatorXY(ch.ReferencePoints()[3].lat, 0, 0, 0).second;
    auto position = [&](int x, int y) {
        const double lon = west + (east - west) * x / 1999.0;
        const double north = north_top + (north_bottom - north_top) * y / 1599.0;
        return std::make_pair(synthetic::MercatorLatLon(0, north, 0, 0).first, lon);
    };
    for (int y : {1, 200, 555, 799, 800, 801, 1234, 1598}) {
        for (int x : {1, 333, 999, 1000, 1001, 1500, 1998}) {
            SCOPED_TRACE(::testing::Message() << "centre pixel " << x << "," << y);
            const auto centre = position(x, y);
            const PlugIn_ViewPort vp = ViewAt(centre.first, centre.second, ch.Georef().PixelsPerMetre(), 640, 480);
            PrepareView(ch, vp);
            double px = 0, py = 0;
            ch.latlong_to_chartpix(centre.first, centre.second, px, py);
            ASSERT_NEAR(px, x, 1e-6);
            ASSERT_NEAR(py, y, 1e-6);
            int vx = 0, vy = 0;
            ch.latlong_to_viewpix(centre.first, centre.second, &vx, &vy, vp);
            EXPECT_EQ(vx, 320);
            EXPECT_EQ(vy, 240);
        }
    }
}

TEST(ConversionsMercator, ViewCentreIsTheMiddleViewPixel) {
    Chart chart(Mercator2000x1600(3));
    // The georeference and view built directly, so that the offsets can be
    // set by hand.
    auto parts = OpenParts(chart.Bytes());
    ASSERT_TRUE(parts->ready);
    ChartParts& ch = *parts;
    ASSERT_EQ(ch.georef.Mode(), ChartGeoreference::ConversionMode::kMercator);
    // A fifth of a pixel past (1000, 800), so that the fit's last bits cannot
    // tip a truncation at a whole pixel.
    const auto centre = chart.LatLonAt(1000.2, 800.2);
    const PlugIn_ViewPort vp = ViewAt(centre.first, centre.second, ch.georef.PixelsPerMetre(), 640, 480);
    ch.view.PrepareViewPort(vp);
    double px = 0, py = 0;
    ch.latlong_to_chartpix(centre.first, centre.second, px, py);
    EXPECT_NEAR(px, 1000.2, 0.02);
    EXPECT_NEAR(py, 800.2, 0.02);
    int vx = 0, vy = 0;
    ch.latlong_to_viewpix(centre.first, centre.second, &vx, &vy, vp);
    EXPECT_EQ(vx, 320);
    EXPECT_EQ(vy, 240);
    double lat = 0, lon = 0;
    ch.viewpix_to_latlong(vp, 320, 240, &lat, &lon);
    EXPECT_NEAR(lat, centre.first, 1e-6);
    EXPECT_NEAR(lon, centre.second, 1e-6);
    // Datum offsets: a shift of the offsets moves the result by the same.
    ch.georef.SetOffsets(0.001, -0.002);
    double lat2 = 0, lon2 = 0;
    ch.viewpix_to_latlong(vp, 320, 240, &lat2, &lon2);
    EXPECT_NEAR(lat2, lat, 1e-6);
    EXPECT_NEAR(lon2, lon, 1e-6);
    ch.latlong_to_chartpix(centre.first - 0.001, centre.second + 0.002, px, py);
    EXPECT_NEAR(px, 1000.2, 0.02);
    EXPECT_NEAR(py, 800.2, 0.02);
}

Layout Across180(Projection projection) {
    Layout l;
    l.projection = projection;
    l.width = 400;
    l.height = 300;
    l.centre_lat = 10.0;
    l.centre_lon = 180.0;
    l.projection_parameter = projection == Projection::kMercator ? 10.0 : 180.0;
    l.metres_per_pixel = 500;
    return l;
}

// Either side of 180° names the same place: as the host gives it (-179.5) and
// continued past 180 (180.5), in Mercator and in Transverse Mercator with the
// central meridian written as 180 or as -180.
TEST(Conversions180, LongitudesEitherSideOf180NameTheSamePlace) {
    struct Case {
        const char* what;
        Projection projection;
        double central_meridian;
        ChartGeoreference::ConversionMode mode;
    };
    const Case cases[] = {
        {"Mercator", Projection::kMercator, 0, ChartGeoreference::ConversionMode::kMercator},
        {"Transverse Mercator, 180", Projection::kTransverseMercator, 180, ChartGeoreference::ConversionMode::kTransverseMercator},
        {"Transverse Mercator, -180", Projection::kTransverseMercator, -180,
         ChartGeoreference::ConversionMode::kTransverseMercator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout layout = Across180(c.projection);
        if (c.projection == Projection::kTransverseMercator) {
            layout.projection_parameter = c.central_meridian;
            layout.centre_lon = c.central_meridian;
        }
        Chart chart(layout);
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0);
        ChartOrvik& ch = *o.chart;
        ASSERT_TRUE(ch.Georef().Crosses180());
        ASSERT_EQ(ch.Georef().Mode(), c.mode);
        EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ch.latlong_to_chartpix(10.0, -179.5, x1, y1);
        ch.latlong_to_chartpix(10.0, 180.5, x2, y2);
        EXPECT_NEAR(x1, x2, 1e-6);
        EXPECT_NEAR(y1, y2, 1e-6);
        const auto exact = chart.PixelAt(10.0, c.central_meridian < 0 ? -179.5 : 180.5);
        EXPECT_NEAR(x1, exact.first, 0.05);
        EXPECT_NEAR(y1, exact.second, 0.05);
        // A view centred east of 180° as the host gives it, and its centre
        // continued past 180: the same source rectangle, on the chart, and the
        // same view pixel for a point west of 180°.
        const PlugIn_ViewPort host_view = ViewAt(10.0, -179.5, ch.Georef().PixelsPerMetre(), 100, 80);
        const PlugIn_ViewPort past_view = ViewAt(10.0, 180.5, ch.Georef().PixelsPerMetre(), 100, 80);
        PrepareView(ch, past_view);
        const wxRect past = ch.View().SourceRect();
        int pvx = 0, pvy = 0;
        ch.latlong_to_viewpix(10.0, 179.9, &pvx, &pvy, past_view);
        PrepareView(ch, host_view);
        EXPECT_EQ(ch.View().SourceRect(), past);
        EXPECT_GT(ch.View().SourceRect().x, 200);
        EXPECT_LT(ch.View().SourceRect().GetRight(), 400);
        int hvx = 0, hvy = 0;
        ch.latlong_to_viewpix(10.0, 179.9, &hvx, &hvy, host_view);
        EXPECT_EQ(hvx, pvx);
        EXPECT_EQ(hvy, pvy);
        EXPECT_LT(hvx, 50);  // west of the centre
        // 180.5 is right of the centre column.
        EXPECT_GT(x2, 200);
        EXPECT_LT(x2, 400);
        // Back from a pixel east of 180°: wrapped into [-180, 180].
        const PlugIn_ViewPort vp = ViewAt(10.0, 180.0, ch.Georef().PixelsPerMetre(), 400, 300);
        PrepareView(ch, vp);
        double lat = 0, lon = 0;
        ch.viewpix_to_latlong(vp, 350, 150, &lat, &lon);
        EXPECT_LT(lon, -179.0);
        EXPECT_GE(lon, -180.0);
        ch.viewpix_to_latlong(vp, 50, 150, &lat, &lon);
        EXPECT_GT(lon, 179.0);
        EXPECT_LE(lon, 180.0);
    }
}

TEST(ConversionsHeaderOnly, ConversionsOnAHeaderOnlyChartGiveFiniteResults) {
    Layout l;
    l.width = 300;
    l.height = 200;
    for (bool polynomials : {false, true}) {
        Chart chart(l);
        if (polynomials) chart.AddLinearPolynomials();
        OpenedChart o = OpenBytes(chart.Bytes(), PI_HEADER_ONLY);
        ASSERT_EQ(o.result, 0);
        ChartOrvik& ch = *o.chart;
        const PlugIn_ViewPort vp = ViewAt(l.centre_lat, l.centre_lon, 0.02, 640, 480);
        double px = 0, py = 0;
        ch.latlong_to_chartpix(l.centre_lat, l.centre_lon, px, py);
        EXPECT_TRUE(std::isfinite(px) && std::isfinite(py));
        double lat = 0, lon = 0;
        ch.viewpix_to_latlong(vp, 10, 20, &lat, &lon);
        EXPECT_TRUE(std::isfinite(lat) && std::isfinite(lon));
        int vx = 0, vy = 0;
        ch.latlong_to_viewpix(l.centre_lat, l.centre_lon, &vx, &vy, vp);
        int vx2 = 1, vy2 = 1;
        ch.latlong_to_viewpix(l.centre_lat, l.centre_lon, &vx2, &vy2, vp);
        EXPECT_EQ(vx, vx2);
        EXPECT_EQ(vy, vy2);
        PrepareView(ch, vp);
        EXPECT_TRUE(std::isfinite(ch.GetRasterScaleFactor()));
        if (polynomials) {
            // The header's polynomials need no set-up.
            EXPECT_NEAR(px, 150, 1.0);
            EXPECT_NEAR(py, 100, 1.0);
        }
    }
}

}  // namespace
