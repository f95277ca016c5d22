// View-port set-up (datum offsets, source rectangle, raster scale factor) and
// the scale policy (normal range and preferred scales).
#include <gtest/gtest.h>

#include <cmath>

#include "chart/chart_orvik.h"
#include "georef/datum_shift.h"
#include "georef/int_conversion.h"
#include "render/scale_policy.h"
#include "support/synthetic_charts.h"

namespace {

using synthetic::ViewAt;

// A view over a georeference whose header polynomials make the chart pixel
// of (lat, lon) the pair (lon, lat) itself, so the view centre's chart pixel
// is chosen directly; the parts built directly, without a chart file.
struct ControlledCentreChart : ::testing::Test {
    ChartRaster raster;
    ChartPalettes palettes;
    ChartGeoreference georef;
    ChartView view{raster, palettes, georef};
    void SetUp() override {
        georef.UseHeaderPolynomials(true);
        georef.Records().wpx[1] = 1;
        georef.Records().wpy[2] = 1;
        georef.SetDatumIndex(100);
        georef.SetPixelsPerMetre(1);
    }
};

TEST(RoundToIntHalves, HalvesGoAwayFromZero) {
    const struct {
        double in;
        int out;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-2.49, -2}, {0.0, 0}, {-0.5, -1}, {1e12, INT_MAX}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
}

TEST(RasterScaleFactorStart, FactorIsOneBeforeTheFirstSourceRectangle) {
    ChartOrvik chart;
    EXPECT_EQ(chart.GetRasterScaleFactor(), 1.0);
}

TEST_F(ControlledCentreChart, SourceRectangleRoundsHalvesAwayFromZero) {
    struct Case {
        double centre_px, centre_py;  // chart pixel of the view centre
        double view_ppm;              // chart ppm is 1
        int w, h;
        wxRect expected;
    };
    const Case cases[] = {
        {2.5, 7.5, 1, 10, 10, wxRect(-3, 3, 10, 10)},         // -2.5 -> -3, 2.5 -> 3
        {0, 0, 2, 5, 3, wxRect(-1, -1, 3, 2)},                // f 0.5: -1.25, -0.75; widths 2.5, 1.5
        {100.25, 50.75, 0.25, 7, 9, wxRect(86, 33, 28, 36)},  // f 4: 86.25, 32.75
    };
    for (const Case& c : cases) {
        const PlugIn_ViewPort vp = ViewAt(c.centre_py, c.centre_px, c.view_ppm, c.w, c.h);
        wxRect r;
        view.ComputeSourceRectangle(vp, &r);
        EXPECT_EQ(r, c.expected) << c.centre_px << "," << c.centre_py << " f " << 1 / c.view_ppm << " got " << r.x
                                 << "," << r.y << " " << r.width << "x" << r.height;
    }
}

TEST_F(ControlledCentreChart, FactorIsKeptToFiveDecimals) {
    georef.SetPixelsPerMetre(1000);
    const PlugIn_ViewPort vp = ViewAt(0, 0, 3000, 1000, 600);
    wxRect r;
    view.ComputeSourceRectangle(vp, &r);
    EXPECT_DOUBLE_EQ(view.RasterScaleFactor(), 0.33333);
    EXPECT_DOUBLE_EQ(view.RasterScaleFactor(), 0.33333);
    EXPECT_EQ(r.width, 333);
    EXPECT_EQ(r.height, 200);  // 199.998
    EXPECT_EQ(r.x, -167);      // -166.665
}

TEST_F(ControlledCentreChart, PrepareViewPortSetsOffsetsAndSourceRectangle) {
    georef.Records().dtm_lat = 1.8;
    georef.Records().dtm_lon = -7.2;
    struct Case {
        int row;
        double lat, lon;
    };
    const Case cases[] = {{100, 40, -75}, {-1, 40, -75}, {61, 40, -75}, {61, 30, -100}, {28, 50, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " at " << c.lat << "," << c.lon);
        georef.SetDatumIndex(c.row);
        georef.SetOffsets(99, 99);  // must be replaced
        const PlugIn_ViewPort vp = ViewAt(c.lat, c.lon, 0.5, 100, 80);
        view.PrepareViewPort(vp);
        double want_lat = 0, want_lon = 0;
        if (c.row == -1) {
            want_lat = -1.8 / 3600;
            want_lon = 7.2 / 3600;
        } else if (c.row != 100) {
            double lat = 0, lon = 0;
            DatumShift(c.lat, c.lon, &lat, &lon, c.row, 100);
            want_lat = -(lat - c.lat);
            want_lon = -(lon - c.lon);
            EXPECT_GT(std::fabs(want_lat) + std::fabs(want_lon), 1e-7);
        }
        EXPECT_DOUBLE_EQ(georef.LatOffset(), want_lat);
        EXPECT_DOUBLE_EQ(georef.LonOffset(), want_lon);
        // The source rectangle belongs to this view: the centre's chart pixel
        // (lon + offset, lat + offset) less half the view at f = 2.
        EXPECT_DOUBLE_EQ(view.RasterScaleFactor(), 2.0);
        EXPECT_EQ(view.SourceRect().x, RoundToInt(c.lon + want_lon - 100));
        EXPECT_EQ(view.SourceRect().y, RoundToInt(c.lat + want_lat - 80));
        EXPECT_EQ(view.SourceRect().width, 200);
        EXPECT_EQ(view.SourceRect().height, 160);
    }
}

// The chart's scale policy from its native resolution, on a chart opened
// with about 0.0371 chart pixels per metre.
struct ScalePolicy : ::testing::Test {
    synthetic::OpenedChart opened;
    double kNative = 0;
    ChartOrvik& chart() { return *opened.chart; }
    void SetUp() override {
        synthetic::Layout layout;
        layout.metres_per_pixel = 1 / 0.0371;
        opened = synthetic::OpenBytes(synthetic::Chart(layout).Bytes());
        ASSERT_EQ(opened.result, 0);
        kNative = opened.chart->Georef().PixelsPerMetre();
        ASSERT_NEAR(kNative, 0.0371, 1e-5);
    }
};

TEST_F(ScalePolicy, NearestPreferredScaleIsAPowerOfTwoOfTheNative) {
    const struct {
        double target, expected;  // multiples of the native resolution
    } cases[] = {
        {1, 1},     {1.5, 1},    {1.95, 2},      {3, 2},        {3.9, 4},  {100, 64}, {64, 64},
        {0.5, 0.5}, {0.7, 0.5},  {0.26, 0.25},   {0.001, 1.0 / 128}, {1.0 / 64, 1.0 / 64},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(chart().GetNearestPreferredScalePPM(c.target * kNative), c.expected * kNative, 1e-12 * kNative)
            << "target " << c.target << " x native";
    }
}

TEST_F(ScalePolicy, LimitsOfOneReturnTheNative) {
    EXPECT_DOUBLE_EQ(NearestPowerOfTwoPPM(chart().Georef().PixelsPerMetre(), 0.1 * kNative, 1.0, 64), kNative);
    EXPECT_DOUBLE_EQ(NearestPowerOfTwoPPM(chart().Georef().PixelsPerMetre(), 10 * kNative, 0.01, 1.5), kNative);
}

TEST_F(ScalePolicy, NormalScaleRangeAroundTheNativeScale) {
    for (double canvas : {1.0, 3779.5, 250000.0}) {
        const double native = canvas / kNative;
        const double min = chart().GetNormalScaleMin(canvas, false);
        EXPECT_DOUBLE_EQ(min, native * 0.5);
        EXPECT_DOUBLE_EQ(chart().GetNormalScaleMin(canvas, true), min / 16);
        EXPECT_DOUBLE_EQ(chart().GetNormalScaleMax(canvas, 1000), 8 * min);
        EXPECT_DOUBLE_EQ(chart().GetNormalScaleMax(canvas, 0), 8 * min);
    }
}

}  // namespace
