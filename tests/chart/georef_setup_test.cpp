// Georeference set-up of a full open: resolution, internal solution, the
// accuracy check with its warnings and second attempt, the 180° meridian and
// the reference-point layouts that cannot be placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/plane_chart.h"
#include "support/proj_plane.h"
#include "support/synthetic_charts.h"

namespace {

using synthetic::Chart;
using synthetic::Layout;
using synthetic::OpenBytes;
using synthetic::OpenedChart;
using synthetic::Projection;

const std::string kMayBePoor = "---<<< Warning:  Chart georef accuracy may be poor. >>>---";
const std::string kIsPoor = "---<<< Warning:  Chart georef accuracy is poor. >>>---";
const std::string kFinalCheck = "   VP Final Check: Georeference Chart_Error_Factor on chart ";
const std::string kTryingAgain = "   Trying again with internally calculated georef solution ";
const std::string kInternalOk = "   Result: OK, Internal georef solution used.";
const std::string kInternalPoor = "   VP Final Check with internal georef: Georeference Chart_Error_Factor on chart ";
const std::string kCannotPlace = "   Chart File georeference cannot be established on chart ";

Layout MercatorLayout() {
    Layout l;
    l.width = 600;
    l.height = 400;
    l.centre_lat = 54.4;
    l.centre_lon = 10.3;
    l.projection_parameter = 54.0;
    l.metres_per_pixel = 40;
    return l;
}

Layout TransverseLayout() {
    Layout l;
    l.projection = Projection::kTransverseMercator;
    l.width = 500;
    l.height = 700;
    l.centre_lat = -33.9;
    l.centre_lon = 151.6;
    l.projection_parameter = 153.0;  // off-centre, so the meridians curve
    l.metres_per_pixel = 30;
    return l;
}

using synthetic::ViewAt;

// The host's view set up on the chart, as it sets one up before it draws.
void PrepareView(ChartOrvik& chart, const PlugIn_ViewPort& vp) {
    wxRegion region;
    chart.GetValidCanvasRegion(vp, &region);
}

// Chart pixels away from the reference points (one near column `right`) are
// where the chart's true position of each says.
void ExpectProbesPlaced(ChartOrvik& ch, const std::function<std::pair<double, double>(double, double)>& position,
                        double right) {
    const double probes[][2] = {{123.4, 56.7}, {300, 200}, {17.5, 380.25}, {right, 9}};
    for (const auto& p : probes) {
        const auto ll = position(p[0], p[1]);
        double px = -1, py = -1;
        ch.latlong_to_chartpix(ll.first, ll.second, px, py);
        EXPECT_NEAR(px, p[0], 0.05);
        EXPECT_NEAR(py, p[1], 0.05);
    }
}

TEST(GeorefSetupExact, ProjectedChartsMeasureNoError) {
    struct Case {
        const char* what;
        Layout layout;
        ChartGeoreference::ConversionMode mode;
    };
    const Case cases[] = {{"Mercator", MercatorLayout(), ChartGeoreference::ConversionMode::kMercator},
                          {"Transverse Mercator", TransverseLayout(), ChartGeoreference::ConversionMode::kTransverseMercator}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(c.layout);
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0);
        ChartOrvik& ch = *o.chart;
        EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
        EXPECT_TRUE(ch.GetExtraInfo().empty());
        EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
        EXPECT_EQ(ch.Georef().Mode(), c.mode);
        EXPECT_NEAR(ch.Georef().PixelsPerMetre(), chart.PixelsPerMetre(), 1e-4 * chart.PixelsPerMetre());
        EXPECT_FALSE(ch.Georef().Crosses180());
        EXPECT_EQ(ch.Georef().Fit().px.size(), ch.ReferencePoints().size());
        EXPECT_EQ(ch.Georef().Fit().count, static_cast<int>(ch.ReferencePoints().size()));
        for (int i = 0; i < static_cast<int>(ch.ReferencePoints().size()); i++) {
            EXPECT_LT(std::fabs(ch.ReferencePoints()[i].lat_error), 1e-5) << i;
            EXPECT_LT(std::fabs(ch.ReferencePoints()[i].lon_error), 1e-5) << i;
        }
        // Away from the reference points the chart pixel agrees with the
        // projection too.
        ExpectProbesPlaced(ch, [&](double x, double y) { return chart.LatLonAt(x, y); }, 590);
    }
}

TEST(GeorefSetupExact, CornerPointsSharingLatitudesAreNotDegenerate) {
    Layout l = MercatorLayout();
    l.grid = 2;  // four corners: two share each latitude, two each longitude
    OpenedChart o = OpenBytes(Chart(l).Bytes());
    ASSERT_EQ(o.result, 0);
    EXPECT_LT(o.chart->GetChartErrorFactor(), 1e-4);
}

TEST(GeorefSetupRoundTrip, ViewPixelToLatLonAndBack) {
    for (const Layout& layout : {MercatorLayout(), TransverseLayout()}) {
        Chart chart(layout);
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0);
        ChartOrvik& ch = *o.chart;
        const auto centre = chart.LatLonAt(layout.width * 0.43, layout.height * 0.57);
        struct View {
            double reduction;  // chart pixels per view pixel
            int w, h;
            bool exact;
        };
        const View views[] = {{1, 640, 480, false}, {1.5, 640, 480, false}, {0.5, 641, 479, false},
                              {2, 640, 480, true},  {3, 500, 300, true},    {4, 800, 600, true}};
        for (const View& v : views) {
            SCOPED_TRACE(::testing::Message() << "reduction " << v.reduction << " view " << v.w << "x" << v.h);
            const PlugIn_ViewPort vp = ViewAt(centre.first, centre.second, ch.Georef().PixelsPerMetre() / v.reduction, v.w, v.h);
            PrepareView(ch, vp);
            int worst = 0;
            for (int vy = 0; vy < v.h; vy += 37) {
                for (int vx = 0; vx < v.w; vx += 41) {
                    double lat = 0, lon = 0;
                    ch.viewpix_to_latlong(vp, vx, vy, &lat, &lon);
                    int bx = -1, by = -1;
                    ch.latlong_to_viewpix(lat, lon, &bx, &by, vp);
                    worst = std::max({worst, std::abs(bx - vx), std::abs(by - vy)});
                }
            }
            EXPECT_LE(worst, v.exact ? 0 : 1);
        }
    }
}

// Reference points 179 on the left of the raster and -179 on the right.
Layout AcrossAntimeridian(Projection projection) {
    Layout l;
    l.projection = projection;
    l.width = 400;
    l.height = 300;
    l.centre_lat = -17.0;
    l.centre_lon = 180.0;
    l.projection_parameter = projection == Projection::kMercator ? -17.0 : 180.0;
    l.metres_per_pixel = 2 * 111275.0 * (projection == Projection::kMercator ? 1.0 : 0.956) / 400;
    return l;
}

TEST(GeorefSetupAntimeridian, ChartAcross180IsMadeContinuous) {
    for (Projection projection : {Projection::kMercator, Projection::kTransverseMercator}) {
        SCOPED_TRACE(projection == Projection::kMercator ? "Mercator" : "Transverse Mercator");
        Chart chart(AcrossAntimeridian(projection));
        const auto& refs = chart.description().references;
        ASSERT_NEAR(refs.front().lon, 179.0, 0.05);  // left edge
        ASSERT_NEAR(refs[2].lon, -179.0, 0.05);     // right edge of the first row
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0);
        ChartOrvik& ch = *o.chart;
        EXPECT_TRUE(ch.Georef().Crosses180());
        for (int i = 0; i < static_cast<int>(ch.ReferencePoints().size()); i++) {
            const double given = refs[i].lon;
            const double expected = given < 0 ? static_cast<float>(given) + 360.0f : static_cast<float>(given);
            EXPECT_FLOAT_EQ(ch.ReferencePoints()[i].lon, static_cast<float>(expected)) << i;
        }
        EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
        EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);

        // Both sides of 180°, with the longitudes as the host gives them.
        for (double x : {50.0, 150.0, 250.0, 350.0}) {
            const auto ll = chart.LatLonAt(x, 120);
            const double host_lon = synthetic::NormaliseLongitude(ll.second);
            double px = 0, py = 0;
            ch.latlong_to_chartpix(ll.first, host_lon < 0 && projection == Projection::kTransverseMercator
                                                 ? host_lon + 360
                                                 : host_lon,
                                   px, py);
            EXPECT_NEAR(px, x, 0.05);
            EXPECT_NEAR(py, 120, 0.05);
        }
        // The view straddles 180°: longitudes come back in [-180, 180].
        const PlugIn_ViewPort vp = ViewAt(chart.LatLonAt(200, 150).first, 180.0, ch.Georef().PixelsPerMetre(), 400, 300);
        PrepareView(ch, vp);
        double lat = 0, left = 0, right = 0;
        ch.viewpix_to_latlong(vp, 20, 150, &lat, &left);
        ch.viewpix_to_latlong(vp, 380, 150, &lat, &right);
        EXPECT_GT(left, 178.5);
        EXPECT_LE(left, 180.0);
        EXPECT_LT(right, -178.5);
        EXPECT_GE(right, -180.0);
    }
}

TEST(GeorefSetupAntimeridian, ChartAcrossPrimeMeridianIsUnchanged) {
    Layout l = MercatorLayout();
    l.centre_lat = 50.5;
    l.centre_lon = 0.0;
    l.projection_parameter = 50.0;
    Chart chart(l);
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    EXPECT_FALSE(ch.Georef().Crosses180());
    bool negative = false;
    for (int i = 0; i < static_cast<int>(ch.ReferencePoints().size()); i++) {
        EXPECT_FLOAT_EQ(ch.ReferencePoints()[i].lon, static_cast<float>(chart.description().references[i].lon));
        negative = negative || ch.ReferencePoints()[i].lon < 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
}

// A Polyconic chart whose reference points follow a Mercator near its
// central meridian: on a chart this small the internal Polyconic solution of
// the fallback reproduces them.
Chart PolyconicChart(bool polynomials, double latitude_scale_error) {
    Layout l = MercatorLayout();
    l.projection_parameter = 0.0;  // Polyconic charts carry no reference parallel
    Chart chart(l);
    chart.description().projection = "POLYCONIC";
    chart.description().projection_parameter = 10.0;
    if (polynomials) {
        chart.AddLinearPolynomials();
        chart.description().pwy->coefficients[2] *= 1 + latitude_scale_error;
    }
    return chart;
}

TEST(GeorefSetupPolynomials, PolyconicWithGoodPolynomialsKeepsThemAndWarns) {
    OpenedChart o = OpenBytes(PolyconicChart(true, 0).Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    EXPECT_LE(ch.GetChartErrorFactor(), 0.02);
    EXPECT_TRUE(ch.Georef().UsesHeaderPolynomials());
    EXPECT_EQ(ch.Georef().Mode(), ChartGeoreference::ConversionMode::kHeaderPolynomials);
    EXPECT_EQ(std::string(ch.GetExtraInfo().utf8_str()), kMayBePoor);
    EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
    // Resolution from the x extent of the farthest pair under Mercator.
    EXPECT_NEAR(ch.Georef().PixelsPerMetre(), 1.0 / 40, 1e-4 / 40);
}

TEST(GeorefSetupPolynomials, PolyconicWithPoorPolynomialsFallsBack) {
    OpenedChart o = OpenBytes(PolyconicChart(true, 0.25).Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    ASSERT_EQ(o.messages.size(), 3u) << ::testing::PrintToString(o.messages);
    const std::string first_prefix = kFinalCheck + o.path() + " is ";
    ASSERT_EQ(o.messages[0].compare(0, first_prefix.size(), first_prefix), 0) << o.messages[0];
    const std::string value = o.messages[0].substr(first_prefix.size());
    EXPECT_GT(std::atof(value.c_str()), 0.02);
    char formatted[64];
    snprintf(formatted, sizeof formatted, "%5g", std::atof(value.c_str()));
    EXPECT_EQ(value, formatted);
    EXPECT_EQ(o.messages[1], kTryingAgain);
    EXPECT_EQ(o.messages[2], kInternalOk);
    EXPECT_FALSE(ch.Georef().UsesHeaderPolynomials());
    EXPECT_EQ(ch.Georef().Mode(), ChartGeoreference::ConversionMode::kPolyconic);
    EXPECT_LE(ch.GetChartErrorFactor(), 0.02);
    EXPECT_EQ(std::string(ch.GetExtraInfo().utf8_str()), kIsPoor);
}

TEST(GeorefSetupPolynomials, PoorSecondAttemptIsReportedWithItsFactor) {
    // Reference points that no Mercator follows: the rows are spread unevenly.
    Chart chart = PolyconicChart(true, 0.25);
    for (auto& r : chart.description().references) r.lat += 0.05 * (r.y / 399.0) * (r.y / 399.0);
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    ASSERT_EQ(o.messages.size(), 3u) << ::testing::PrintToString(o.messages);
    EXPECT_EQ(o.messages[1], kTryingAgain);
    const double f = ch.GetChartErrorFactor();
    EXPECT_GT(f, 0.02);
    EXPECT_EQ(o.messages[2], kInternalPoor + o.path() + std::string(wxString::Format(" is %5g", f).utf8_str()));
    EXPECT_EQ(std::string(ch.GetExtraInfo().utf8_str()), kIsPoor);
}

TEST(GeorefSetupPolynomials, PolyconicWithoutPolynomialsHasAnInternalSolution) {
    OpenedChart o = OpenBytes(PolyconicChart(false, 0).Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    // Chart pixels per metre of the Polyconic plane, true to scale near its
    // meridian, as for every internal solution (not one pixel per metre): 40
    // metres of the chart's Mercator, 0.9996 cos(54.4°) of them on the ground.
    const double ground_metres = 40 * std::cos(54.4 * M_PI / 180) / 0.9996;
    EXPECT_NEAR(ch.Georef().PixelsPerMetre() * ground_metres, 1.0, 5e-3);  // the ellipsoid: 0.2 %
    EXPECT_NE(ch.Georef().Fit().proj_to_px[1], 0.0);
    EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
    EXPECT_EQ(ch.Georef().Mode(), ChartGeoreference::ConversionMode::kPolyconic);
    EXPECT_LE(ch.GetChartErrorFactor(), 0.02);
    EXPECT_TRUE(ch.GetExtraInfo().empty());
}

TEST(GeorefSetupPolynomials, MercatorWithGoodPolynomialsKeepsThem) {
    Chart chart(MercatorLayout());
    chart.AddLinearPolynomials();
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0);
    ChartOrvik& ch = *o.chart;
    EXPECT_LE(ch.GetChartErrorFactor(), 0.02);
    EXPECT_TRUE(ch.Georef().UsesHeaderPolynomials());
    EXPECT_EQ(ch.Georef().Mode(), ChartGeoreference::ConversionMode::kHeaderPolynomials);
    EXPECT_TRUE(ch.GetExtraInfo().empty());
    EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
    // The internal solution is fitted all the same.
    EXPECT_NE(ch.Georef().Fit().proj_to_px[1], 0.0);
}

// The raster of `layout` turned by a quarter turn `quarters` times about its
// centre pixel: the reference point at raster pixel (x, y) gets the position
// of the pixel (x, y) turned back. Square rasters of odd size keep every turned
// pixel whole.
struct TurnedChart {
    Chart chart;
    int quarters;
    double centre;

    TurnedChart(const Layout& layout, int quarters_)
        : chart(layout), quarters(quarters_), centre((layout.width - 1) / 2.0) {
        for (auto& r : chart.description().references) {
            const auto ll = PositionOf(r.x, r.y);
            r.lat = ll.first;
            r.lon = synthetic::NormaliseLongitude(ll.second);
        }
    }
    // Position of raster pixel (x, y) of the turned chart.
    std::pair<double, double> PositionOf(double x, double y) const {
        double u = x - centre, v = y - centre;
        for (int q = 0; q < quarters; q++) {
            const double t = u;
            u = -v;
            v = t;
        }
        return chart.LatLonAt(centre + u, centre + v);
    }
};

TEST(GeorefSetupTurned, ChartsTurnedOnTheRasterArePlaced) {
    auto square = [](Layout l, double lon) {
        l.width = l.height = 401;
        l.centre_lon = lon;
        return l;
    };
    auto transverse_at_180 = [&] {
        Layout l = square(TransverseLayout(), 180.0);
        l.projection_parameter = 179.0;
        return l;
    };
    struct Case {
        const char* what;
        Layout layout;
        int quarters;
        bool crosses_180;
    };
    const Case cases[] = {
        {"Mercator, not turned", square(MercatorLayout(), 10.3), 0, false},
        {"Mercator, a quarter turn", square(MercatorLayout(), 10.3), 1, false},
        {"Mercator, half a turn", square(MercatorLayout(), 10.3), 2, false},
        {"Mercator, three quarters", square(MercatorLayout(), 10.3), 3, false},
        // Longitudes of both signs, the eastern points left of the western ones.
        {"Mercator across 0, half a turn", square(MercatorLayout(), 0.0), 2, false},
        {"Mercator across 0, a quarter turn", square(MercatorLayout(), 0.0), 1, false},
        {"Transverse Mercator, a quarter turn", square(TransverseLayout(), 151.6), 1, false},
        {"Transverse Mercator, half a turn", square(TransverseLayout(), 151.6), 2, false},
        // Across 180°, where the raster's order of the extreme points no longer
        // tells a crossing once the chart is turned.
        {"Mercator across 180, not turned", square(MercatorLayout(), 180.0), 0, true},
        {"Mercator across 180, a quarter turn", square(MercatorLayout(), 180.0), 1, true},
        {"Mercator across 180, half a turn", square(MercatorLayout(), 180.0), 2, true},
        {"Mercator across 180, three quarters", square(MercatorLayout(), 180.0), 3, true},
        {"Transverse Mercator across 180, half a turn", transverse_at_180(), 2, true},
        {"Transverse Mercator across 180, three quarters", transverse_at_180(), 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TurnedChart turned(c.layout, c.quarters);
        OpenedChart o = OpenBytes(turned.chart.Bytes());
        EXPECT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        if (o.result != 0) continue;
        ChartOrvik& ch = *o.chart;
        EXPECT_EQ(ch.Georef().Crosses180(), c.crosses_180);
        // The extent is the chart's few kilometres, not the world's width.
        _ExtentPI extent;
        ch.GetChartExtent(&extent);
        EXPECT_LT(extent.ELON - extent.WLON, 1.0);
        EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
        EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
        EXPECT_NEAR(ch.Georef().PixelsPerMetre(), turned.chart.PixelsPerMetre(), 1e-4 * turned.chart.PixelsPerMetre());
        ExpectProbesPlaced(ch, [&](double x, double y) { return turned.PositionOf(x, y); }, 390);
    }
}

// Some writers give a chart across 180° longitudes past 180 (179.72 ...
// 180.28, all positive): it crosses all the same, and a longitude the host
// gives west of 180° is brought into the chart's own range in every mode.
TEST(GeorefSetup180, LongitudesWrittenPast180CrossIt) {
    struct Case {
        const char* what;
        Layout layout;
        bool polynomials;
        int mode;
    };
    Layout transverse = TransverseLayout();
    transverse.centre_lon = 180.0;
    transverse.projection_parameter = 180.0;
    Layout mercator = MercatorLayout();
    mercator.centre_lon = 180.0;
    const Case cases[] = {
        {"Mercator", mercator, false, ORVIK_MODE_MERCATOR},
        {"Transverse Mercator", transverse, false, ORVIK_MODE_TRANSVERSE_MERCATOR},
        {"header polynomials", mercator, true, ORVIK_MODE_HEADER_POLYNOMIALS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(c.layout);
        auto past_180 = [](double lon) { return lon < 0 ? lon + 360 : lon; };
        for (auto& r : chart.description().references) r.lon = past_180(r.lon);
        for (auto& p : chart.description().coverage) p.lon = past_180(p.lon);
        if (c.polynomials) {
            chart.AddLinearPolynomials();
            // Written in the chart's own longitudes, past 180 on the east.
            auto& pwx = chart.description().pwx->coefficients;
            if (pwx[0] < 0) pwx[0] += 360;
            auto& wpx = chart.description().wpx->coefficients;
            wpx[0] = -pwx[0] / pwx[1];
        }
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        ChartOrvik& ch = *o.chart;
        OrvikChartGeoreference g{};
        g.size = sizeof g;
        ASSERT_TRUE(ch.DescribeGeoreference(&g));
        EXPECT_EQ(g.mode, c.mode);
        EXPECT_EQ(g.crosses_180, 1);
        EXPECT_LT(ch.GetChartErrorFactor(), 1e-3);
        // A pixel east of 180°: the host's longitude (west, negative) and the
        // chart's (past 180) give the same pixel, on the chart.
        const int col = c.layout.width * 3 / 4, row = c.layout.height / 3;
        const auto ll = chart.LatLonAt(col, row);
        ASSERT_GT(ll.second, 180.0);
        // (The linear polynomials are close in latitude only.)
        const double tolerance = c.polynomials ? 0.15 : 0.05;
        double first_x = 0, first_y = 0;
        ch.latlong_to_chartpix(ll.first, ll.second, first_x, first_y);
        for (double lon : {ll.second, ll.second - 360}) {
            double px = 0, py = 0;
            ch.latlong_to_chartpix(ll.first, lon, px, py);
            EXPECT_NEAR(px, col, tolerance) << lon;
            EXPECT_NEAR(py, row, tolerance) << lon;
            EXPECT_NEAR(px, first_x, 1e-6) << lon;
            EXPECT_NEAR(py, first_y, 1e-6) << lon;
            double qx = 0, qy = 0;
            ASSERT_TRUE(ch.PositionToPixel(ll.first, lon, &qx, &qy));
            EXPECT_NEAR(qx, col, tolerance) << lon;
        }
        // A view the host centres there, west of 180°, shows the chart.
        const PlugIn_ViewPort vp = ViewAt(ll.first, ll.second - 360, ch.Georef().PixelsPerMetre(), 200, 100);
        wxRegion valid;
        ch.GetValidCanvasRegion(vp, &valid);
        EXPECT_FALSE(valid.IsEmpty());
        _ExtentPI extent;
        ch.GetChartExtent(&extent);
        EXPECT_GT(extent.WLON, 179.0);
        EXPECT_LT(extent.ELON, 181.0);
    }
}

TEST(GeorefSetupResolution, PixelDistanceIsTakenInDoublePrecision) {
    // Corners 4779 columns and 3 rows apart: 4779² + 3² = 22838850 lies above
    // 2^24, where single precision rounds it, and its root in single precision
    // is 1e-7 off.
    Layout l = MercatorLayout();
    l.width = 4780;
    l.height = 4;
    l.grid = 2;
    Chart chart(l);
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0);
    const ChartOrvik& ch = *o.chart;
    // Of the two diagonals the first pair in order, points 0 and 3, counts.
    const ReferencePoint& b = ch.ReferencePoints()[0];
    const ReferencePoint& c = ch.ReferencePoints()[3];
    ASSERT_EQ(c.x - b.x, 4779.0f);
    ASSERT_EQ(c.y - b.y, 3.0f);
    const auto pb = synthetic::MercatorXY(b.lat, b.lon, 54.0, 0.0);
    const auto pc = synthetic::MercatorXY(c.lat, c.lon, 54.0, 0.0);
    const double metres = std::hypot(pc.first - pb.first, pc.second - pb.second);
    const double expected = std::sqrt(22838850.0) / metres;
    EXPECT_NEAR(ch.Georef().PixelsPerMetre() / expected, 1.0, 1e-12);
}

TEST(GeorefSetupDegenerate, ReferencePointsThatCannotPlaceTheChartAreRefused) {
    using orvik::writer::ReferencePoint;
    enum class Kind { kMercator, kPolyconicAlone };
    struct Case {
        const char* what;
        std::vector<ReferencePoint> refs;
        Kind kind = Kind::kMercator;
    };
    // Three points spread over the raster, for the cases that change one thing.
    const Case cases[] = {
        {"no reference point", {}},
        {"one reference point", {{10, 10, 54.5, 10.1}}},
        {"one latitude", {{0, 0, 54.5, 10.0}, {300, 200, 54.5, 10.3}, {599, 399, 54.5, 10.6}}},
        {"one longitude", {{0, 0, 54.6, 10.2}, {300, 200, 54.4, 10.2}, {599, 399, 54.2, 10.2}}},
        {"one pixel column", {{100, 0, 54.6, 10.0}, {100, 200, 54.4, 10.3}, {100, 399, 54.2, 10.6}}},
        {"one pixel row", {{0, 50, 54.6, 10.0}, {300, 50, 54.4, 10.3}, {599, 50, 54.2, 10.6}}},
        {"one pixel for two positions", {{40, 40, 54.6, 10.0}, {40, 40, 54.2, 10.6}}},
        {"Polyconic alone, one latitude",
         {{0, 0, 54.5, 10.0}, {599, 0, 54.5, 10.6}, {300, 399, 54.5, 10.3}},
         Kind::kPolyconicAlone},
        {"Polyconic alone, one longitude",
         {{0, 0, 54.6, 10.2}, {599, 0, 54.4, 10.2}, {300, 399, 54.2, 10.2}},
         Kind::kPolyconicAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart = c.kind == Kind::kMercator ? Chart(MercatorLayout()) : PolyconicChart(false, 0);
        chart.description().references = c.refs;
        OpenedChart o = OpenBytes(chart.Bytes());
        EXPECT_EQ(o.result, 2);
        EXPECT_TRUE(o.Logged(kCannotPlace + o.path())) << ::testing::PrintToString(o.messages);
        EXPECT_FALSE(o.chart->IsReadyToRender());
    }
}

// Two reference points, or points along one slanted line, do not determine
// the fit: the chart keeps the straight-line start through the extreme
// points (right for a chart that is north up, as two points must assume)
// rather than a singular least-squares answer, each point where its header
// puts it, and says that its accuracy may be poor.
TEST(GeorefSetupDegenerate, PointsThatDoNotFixTheChartKeepTheStraightLineStartAndWarn) {
    const std::string kDoNotFix = "   Chart reference points do not fix the chart, accuracy may be poor, on chart ";
    using orvik::writer::ReferencePoint;
    const Chart truth(MercatorLayout());
    auto at = [&](int x, int y) {
        const auto ll = truth.LatLonAt(x, y);
        return ReferencePoint{x, y, ll.first, ll.second};
    };
    const struct {
        const char* what;
        std::vector<ReferencePoint> refs;
    } cases[] = {
        {"two reference points", {at(0, 0), at(599, 399)}},
        {"pixels on one slanted line", {at(0, 0), at(300, 200), at(599, 399)}},
        {"four pixels on one slanted line", {at(0, 0), at(150, 100), at(450, 300), at(599, 399)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(MercatorLayout());
        chart.description().references = c.refs;
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        EXPECT_TRUE(o.chart->IsReadyToRender());
        EXPECT_EQ(o.messages, std::vector<std::string>{kDoNotFix + o.path()});
        EXPECT_EQ(std::string(o.chart->GetExtraInfo().utf8_str()), kMayBePoor);
        for (const ReferencePoint& r : c.refs) {
            double px = 0, py = 0;
            o.chart->latlong_to_chartpix(r.lat, r.lon, px, py);
            EXPECT_NEAR(px, r.x, 0.05);
            EXPECT_NEAR(py, r.y, 0.05);
        }
        // Off the line as well: the chart is north up.
        ExpectProbesPlaced(*o.chart, [&](double x, double y) { return truth.LatLonAt(x, y); }, 590);
    }
    {
        // Two points on a chart turned a quarter: placed as if north up,
        // which is wrong, and said so.
        TurnedChart turned([] {
            Layout l = MercatorLayout();
            l.width = l.height = 401;
            l.grid = 2;
            return l;
        }(), 1);
        turned.chart.description().references = {turned.chart.description().references[0],
                                                 turned.chart.description().references[3]};
        OpenedChart o = OpenBytes(turned.chart.Bytes());
        ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        EXPECT_EQ(o.messages.front(), kDoNotFix + o.path());
        EXPECT_NE(o.chart->GetExtraInfo(), wxString());
    }
}

// Reference pixels at the ends of the int range are placed, or refused, with
// every view pixel of the accuracy check computed without overflow (found by
// fuzzing; the sanitizer build turns an overflow into a failure).
TEST(GeorefSetupExtremes, ReferencePixelsAtTheEndsOfTheIntRange) {
    using orvik::writer::ReferencePoint;
    Chart chart(MercatorLayout());
    chart.description().references = {
        {-2147483647 - 1, 0, 54.6, 10.0}, {300, 200, 54.4, 10.3}, {2147483647, 399, 54.2, 10.6}};
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_TRUE(o.result == 0 || o.result == 2);
    if (o.result == 0) {
        EXPECT_FALSE(std::isnan(o.chart->GetChartErrorFactor()));
    }
}

const std::string kAssumingMercator = "   Chart projection is UNKNOWN, assuming Mercator: ";
const std::string kNoLatitude =
    "   Chart projection parameter is no latitude, the reference points' middle latitude is the Mercator parallel "
    "of origin, on chart ";
const std::string kAssumedInfo = "---<<< Warning:  Chart projection unknown, Mercator assumed. >>>---";
const std::string kUnknownNoPolynomials =
    "   Chart projection is UNKNOWN and the header gives no polynomials, chart cannot be placed: ";

int QueriedMode(const ChartOrvik& chart) {
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    return chart.DescribeGeoreference(&g) ? g.mode : -1;
}

// Every reference point lands where the header's own polynomials put it,
// and the pixels between them where the chart's plane says.
void ExpectPlacedByItsPolynomials(ChartOrvik& ch, const orvik::writer::ChartDescription& d,
                                  const plane_chart::Chart& chart) {
    for (const auto& r : d.references) {
        double px = 0, py = 0;
        ch.latlong_to_chartpix(r.lat, r.lon, px, py);
        EXPECT_NEAR(px, EvaluateGeorefPolynomial(d.wpx->coefficients.data(), r.lon, r.lat), 1e-6);
        EXPECT_NEAR(py, EvaluateGeorefPolynomial(d.wpy->coefficients.data(), r.lon, r.lat), 1e-6);
        EXPECT_NEAR(px, r.x, 0.05);
        EXPECT_NEAR(py, r.y, 0.05);
    }
    for (const auto& p : {std::pair<double, double>{123.4, 56.7}, {250, 150}, {17.5, 280.25}}) {
        const auto ll = chart.LatLonAt(p.first, p.second);
        double px = 0, py = 0;
        ch.latlong_to_chartpix(ll.first, ll.second, px, py);
        EXPECT_NEAR(px, p.first, 0.05);
        EXPECT_NEAR(py, p.second, 0.05);
    }
}

#ifdef ORVIK_HAVE_PROJ
// A chart of the US office's kind: Lambert conformal conic, PP= its central
// meridian, dozens of reference points and the maker's cubic polynomials.
plane_chart::Chart LambertChart(const plane_chart::Plane& lcc) {
    plane_chart::Layout l;
    l.width = 500;
    l.height = 400;
    l.centre_lat = 29.4;
    l.centre_lon = -89.9;
    l.metres_per_pixel = 30;
    l.grid = 6;
    l.projection = "LAMBERT CONFORMAL CONIC";
    l.projection_parameter = -90.6;
    plane_chart::Chart chart(lcc, l);
    chart.AddFittedPolynomials();
    return chart;
}
#endif

TEST(GeorefSetupProjection, UnknownProjectionWithPolynomialsIsDrawnThroughThem) {
#ifndef ORVIK_HAVE_PROJ
    GTEST_SKIP() << "PROJ not found at configure time";
#else
    const auto lcc = plane_chart::ProjPlane("+proj=lcc +lat_1=28 +lat_2=31 +lat_0=27 +lon_0=-90.6 +ellps=WGS84");
    ASSERT_TRUE(lcc);
    plane_chart::Chart chart = LambertChart(*lcc);
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
    ChartOrvik& ch = *o.chart;
    // Assumed Mercator, with the reference points' middle latitude for its
    // internal solution (-90.6 is no latitude), and said so.
    EXPECT_EQ(o.messages, (std::vector<std::string>{kAssumingMercator + o.path(), kNoLatitude + o.path() + ": -90.6"}));
    EXPECT_EQ(QueriedMode(ch), ORVIK_MODE_HEADER_POLYNOMIALS);
    EXPECT_LE(ch.GetChartErrorFactor(), 1e-3);
    // The assumed projection is said where the host (and `orvik info`)
    // show it, as is the query's flag.
    EXPECT_EQ(std::string(ch.GetExtraInfo().utf8_str()), kAssumedInfo);
    OrvikChartGeoreference g{};
    g.size = sizeof g;
    ASSERT_TRUE(ch.DescribeGeoreference(&g));
    EXPECT_EQ(g.projection_assumed, 1);
    EXPECT_NEAR(ch.Georef().ReferenceLatitude(), 29.4, 0.1);
    ExpectPlacedByItsPolynomials(ch, chart.description(), chart);
#endif
}

TEST(GeorefSetupProjection, MercatorParallelOfOriginPastThePoleIsReplaced) {
    // The internal solution's plane is only moved along y by the parallel
    // of origin: the chart is placed as with any latitude.
    for (double pp : {-90.6, 95.0, 90.0}) {
        SCOPED_TRACE(pp);
        Chart chart(MercatorLayout());
        chart.description().projection_parameter = pp;
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        EXPECT_EQ(o.messages, (std::vector<std::string>{kNoLatitude + o.path() + ": " +
                                                        std::string(wxString::Format("%g", pp).utf8_str())}));
        EXPECT_EQ(QueriedMode(*o.chart), ORVIK_MODE_MERCATOR);
        EXPECT_LE(o.chart->GetChartErrorFactor(), 1e-4);
        ExpectProbesPlaced(*o.chart, [&](double x, double y) { return chart.LatLonAt(x, y); }, 590);
    }
}

TEST(GeorefSetupProjection, UnknownProjectionWithoutPolynomialsIsRefused) {
    Chart chart(MercatorLayout());
    chart.description().projection = "LAMBERT CONFORMAL CONIC";
    OpenedChart o = OpenBytes(chart.Bytes());
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.messages, (std::vector<std::string>{kAssumingMercator + o.path(), kUnknownNoPolynomials + o.path()}));
    // Opened for its header (a folder scan), the assumption is said in the
    // extra information.
    OpenedChart header_only = OpenBytes(chart.Bytes(), PI_HEADER_ONLY);
    ASSERT_EQ(header_only.result, 0);
    EXPECT_EQ(std::string(header_only.chart->GetExtraInfo().utf8_str()), kAssumedInfo);
    // A header without any projection name is Mercator, as ever.
    chart.description().projection.clear();
    OpenedChart unnamed = OpenBytes(chart.Bytes());
    EXPECT_EQ(unnamed.result, 0);
    EXPECT_TRUE(unnamed.messages.empty()) << ::testing::PrintToString(unnamed.messages);
    EXPECT_TRUE(unnamed.chart->GetExtraInfo().empty());
}

TEST(GeorefSetupProjection, PolyconicWithoutPolynomialsIsPlacedInItsOwnPlane) {
#ifndef ORVIK_HAVE_PROJ
    GTEST_SKIP() << "PROJ not found at configure time";
#else
    // A chart truly in the Polyconic of PROJ's poly, 1.4 degrees east of its
    // central meridian, where the plane's meridians curve.
    const auto poly = plane_chart::ProjPlane("+proj=poly +ellps=WGS84 +lat_0=0 +lon_0=-71.5");
    ASSERT_TRUE(poly);
    plane_chart::Layout l;
    l.width = 600;
    l.height = 450;
    l.centre_lat = 41.5;
    l.centre_lon = -70.1;
    l.metres_per_pixel = 40;
    l.grid = 4;
    l.projection = "POLYCONIC";
    l.projection_parameter = -71.5;
    plane_chart::Chart chart(*poly, l);
    {
        // Without its central meridian the chart's own middle meridian is
        // taken, and said: close to right on a chart this narrow.
        plane_chart::Chart unsaid(*poly, l);
        unsaid.description().projection_parameter.reset();
        OpenedChart o = OpenBytes(unsaid.Bytes());
        ASSERT_EQ(o.result, 0);
        ASSERT_EQ(o.messages.size(), 1u) << ::testing::PrintToString(o.messages);
        EXPECT_EQ(o.messages[0].rfind("   Chart gives no central meridian, the reference points' middle longitude is "
                                      "the Polyconic central meridian, on chart " + o.path() + ": -70.1",
                                      0),
                  0u)
            << o.messages[0];
        EXPECT_NEAR(o.chart->Georef().ReferenceLongitude(), -70.1, 0.01);
        EXPECT_LT(o.chart->GetChartErrorFactor(), 1e-3);
    }
    OpenedChart o = OpenBytes(chart.Bytes());
    ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
    ChartOrvik& ch = *o.chart;
    EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
    EXPECT_EQ(QueriedMode(ch), ORVIK_MODE_POLYCONIC);
    EXPECT_LT(ch.GetChartErrorFactor(), 1e-4);
    EXPECT_TRUE(ch.GetExtraInfo().empty());
    EXPECT_NEAR(ch.Georef().PixelsPerMetre(), 1.0 / 40, 1e-6);
    ExpectProbesPlaced(ch, [&](double x, double y) { return chart.LatLonAt(x, y); }, 590);
    // And back: the view's own pixels give the positions of their chart pixels.
    const auto centre = chart.LatLonAt(300, 225);
    const PlugIn_ViewPort vp = synthetic::ViewAt(centre.first, centre.second, ch.Georef().PixelsPerMetre(), 600, 450);
    wxRegion region;
    ch.GetValidCanvasRegion(vp, &region);
    for (const auto& p : {std::pair<int, int>{10, 20}, {300, 225}, {590, 440}}) {
        double lat = 0, lon = 0;
        ch.viewpix_to_latlong(vp, p.first, p.second, &lat, &lon);
        const auto expected = chart.LatLonAt(ch.View().SourceRect().x + p.first, ch.View().SourceRect().y + p.second);
        EXPECT_NEAR(lat, expected.first, 1.5 * 40 / 111000.0);
        EXPECT_NEAR(lon, expected.second, 1.5 * 40 / 83000.0);
    }
#endif
}

// Reference points on one meridian or one parallel leave the internal
// solution nothing to stand on, but a chart whose header polynomials are in
// force is drawn through them.
TEST(GeorefSetupPolynomials, PointsOnOneMeridianOrParallelWithPolynomialsOpen) {
    using orvik::writer::ReferencePoint;
    struct Case {
        const char* what;
        const char* projection;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {"Polyconic, one meridian", "POLYCONIC", {{300, 0}, {300, 200}, {300, 399}}},
        {"Polyconic, one parallel", "POLYCONIC", {{0, 200}, {300, 200}, {599, 200}}},
        {"Mercator, one meridian", "MERCATOR", {{300, 0}, {300, 399}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart(MercatorLayout());
        chart.description().projection = c.projection;
        chart.AddLinearPolynomials();
        // The polynomials are exact in longitude and close in latitude; the
        // points are put where they place them.
        chart.description().references.clear();
        const auto& pwx = chart.description().pwx->coefficients;
        const auto& pwy = chart.description().pwy->coefficients;
        for (const auto& p : c.pixels) {
            const double lon = EvaluateGeorefPolynomial(pwx.data(), p.first, p.second);
            const double lat = EvaluateGeorefPolynomial(pwy.data(), p.first, p.second);
            chart.description().references.push_back(ReferencePoint{p.first, p.second, lat, lon});
        }
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << ::testing::PrintToString(o.messages);
        ChartOrvik& ch = *o.chart;
        EXPECT_EQ(QueriedMode(ch), ORVIK_MODE_HEADER_POLYNOMIALS);
        EXPECT_LE(ch.GetChartErrorFactor(), 0.002);
        EXPECT_TRUE(std::isfinite(ch.Georef().PixelsPerMetre()) && ch.Georef().PixelsPerMetre() > 0);
        EXPECT_NEAR(ch.Georef().PixelsPerMetre(), 1.0 / 40, 0.01 / 40);
        for (const std::string& m : o.messages) EXPECT_NE(m, kTryingAgain);
        for (const auto& r : chart.description().references) {
            double px = 0, py = 0;
            ch.latlong_to_chartpix(r.lat, r.lon, px, py);
            EXPECT_NEAR(px, r.x, 0.01);
            EXPECT_NEAR(py, r.y, 0.01);
        }
    }
}

}  // namespace
