// The georeference part on its own, without a chart object or a file: the
// header's records finished, the datum offsets, the source rectangle of a
// view and the conversions of a const georeference.
#include <gtest/gtest.h>

#include "georef/chart_georeference.h"
#include "georef/datum_table.h"
#include "support/synthetic_charts.h"

namespace {

using synthetic::ViewAt;
using Mode = ChartGeoreference::ConversionMode;

// FinishHeader reads the records, so the parameter and the counts go in before the call. The
// parameter 12.5 becomes the reference latitude for Mercator and the reference longitude for the
// other projections, with the other coordinate left at 0. Header polynomials are chosen only when
// both counts are filled: 3 and 0 stays polyconic, 3 and 3 switches, and 0 and 2 stays Mercator.
TEST(GeoreferencePart, FinishedHeaderGivesModeAndReferencePosition) {
    struct Case {
        int projection;
        int pwx_count, pwy_count;
        Mode mode;
        double ref_lat, ref_lon;
    };
    const Case cases[] = {
        {PI_PROJECTION_MERCATOR, 0, 0, Mode::kMercator, 12.5, 0},
        {PI_PROJECTION_TRANSVERSE_MERCATOR, 0, 0, Mode::kTransverseMercator, 0, 12.5},
        {PI_PROJECTION_POLYCONIC, 0, 0, Mode::kPolyconic, 0, 12.5},
        {PI_PROJECTION_POLYCONIC, 3, 0, Mode::kPolyconic, 0, 12.5},
        {PI_PROJECTION_POLYCONIC, 3, 3, Mode::kHeaderPolynomials, 0, 12.5},
        {PI_PROJECTION_MERCATOR, 0, 2, Mode::kMercator, 12.5, 0},
    };
    for (const Case& c : cases) {
        ChartGeoreference georef;
        georef.Records().projection_parameter = 12.5;
        georef.Records().pwx_count = c.pwx_count;
        georef.Records().pwy_count = c.pwy_count;
        georef.FinishHeader(c.projection);
        EXPECT_EQ(georef.Mode(), c.mode) << c.projection << " " << c.pwx_count << " " << c.pwy_count;
        EXPECT_EQ(georef.ReferenceLatitude(), c.ref_lat) << c.projection;
        EXPECT_EQ(georef.ReferenceLongitude(), c.ref_lon) << c.projection;
    }
}

// The records hold seconds and the offsets are degrees of the opposite sign: 7.2 becomes -7.2 /
// 3600 = -0.002 and -3.6 becomes 0.001.
TEST(GeoreferencePart, DatumOffsetsFollowTheDatum) {
    ChartGeoreference georef;
    georef.Records().dtm_lat = 7.2;    // seconds
    georef.Records().dtm_lon = -3.6;
    const PlugIn_ViewPort vp = ViewAt(54, 10, 1, 100, 100);

    georef.SetDatumIndex(kWgs84DatumIndex);
    // The 9s are stale values planted so that the zeros below can only come from SetOffsetsFor.
    georef.SetOffsets(9, 9);
    georef.SetOffsetsFor(vp);
    EXPECT_EQ(georef.LatOffset(), 0);
    EXPECT_EQ(georef.LonOffset(), 0);

    georef.SetDatumIndex(-1);  // unknown: the header's shift
    georef.SetOffsetsFor(vp);
    EXPECT_DOUBLE_EQ(georef.LatOffset(), -7.2 / 3600);
    EXPECT_DOUBLE_EQ(georef.LonOffset(), 3.6 / 3600);

    // Planted again, since the offsets already hold the expected values and a call that did
    // nothing would pass.
    georef.SetOffsets(9, 9);
    georef.UseHeaderOffsets();
    EXPECT_DOUBLE_EQ(georef.LatOffset(), -7.2 / 3600);
    EXPECT_DOUBLE_EQ(georef.LonOffset(), 3.6 / 3600);
}

// Header polynomials that are the identity: chart pixel (x, y) is
// (longitude, latitude), and back.
ChartGeoreference IdentityPolynomials() {
    ChartGeoreference georef;
    // Coefficient 1 multiplies the longitude or column, coefficient 2 the latitude or row. wpx and
    // wpy lead to pixels, pwx and pwy back to positions.
    georef.Records().wpx[1] = 1;
    georef.Records().wpy[2] = 1;
    georef.Records().pwx[1] = 1;
    georef.Records().pwy[2] = 1;
    georef.UseHeaderPolynomials(true);
    georef.SetPixelsPerMetre(2);
    return georef;
}

TEST(GeoreferencePart, ConstConversionsTakeTheSourceOriginGiven) {
    // No view is set up beforehand: the origin comes in as an argument, so a const object is
    // enough.
    const ChartGeoreference georef = IdentityPolynomials();
    ASSERT_EQ(georef.Mode(), Mode::kHeaderPolynomials);
    double px = 0, py = 0;
    georef.ToChartPixel(40, 130, px, py);
    EXPECT_DOUBLE_EQ(px, 130);
    EXPECT_DOUBLE_EQ(py, 40);

    // Two chart pixels a view pixel.
    const PlugIn_ViewPort vp = ViewAt(0, 0, 1, 100, 100);
    struct Case {
        wxPoint origin;
        int vx, vy;
    };
    // For origin (100, 30), (130 - 100) / 2 = 15 and (40 - 30) / 2 = 5. The differences are all
    // even, so the way back, 100 + 15 * 2 = 130, is exact.
    for (const Case& c : {Case{{0, 0}, 65, 20}, Case{{100, 30}, 15, 5}, Case{{-20, -10}, 75, 25}}) {
        int vx = 0, vy = 0;
        georef.ToViewPixel(40, 130, vp, c.origin, &vx, &vy);
        EXPECT_EQ(vx, c.vx) << c.origin.x;
        EXPECT_EQ(vy, c.vy) << c.origin.x;
        double lat = 0, lon = 0;
        georef.ToPosition(vp, c.origin, vx, vy, &lat, &lon);
        EXPECT_DOUBLE_EQ(lon, 130) << c.origin.x;
        EXPECT_DOUBLE_EQ(lat, 40) << c.origin.x;
    }
}

TEST(GeoreferencePart, SourceRectangleIsCentredOnTheViewCentre) {
    const ChartGeoreference georef = IdentityPolynomials();
    double factor = 0;
    // 2 / 3 pixels a metre of view: a factor of 2 / (2 / 3) = 3.
    const wxRect rect = georef.SourceRectangle(ViewAt(50, 300, 2.0 / 3, 100, 60), &factor);
    EXPECT_DOUBLE_EQ(factor, 3);
    // 100 x 60 view pixels at factor 3 cover 300 x 180 chart pixels, so the corner is 300 - 150 =
    // 150 and 50 - 90 = -40. The negative row stays: the rectangle is not clipped to the chart.
    EXPECT_EQ(rect, wxRect(150, -40, 300, 180));
    // The factor keeps five decimals.
    georef.SourceRectangle(ViewAt(50, 300, 2.0 / 2.0000049, 100, 60), &factor);
    EXPECT_DOUBLE_EQ(factor, 2.0);
    georef.SourceRectangle(ViewAt(50, 300, 2.0 / 2.000006, 100, 60), &factor);
    // 2.000006 goes up to 2.00001, which shows rounding to the nearest fifth decimal; cutting off
    // would give 2.0.
    EXPECT_DOUBLE_EQ(factor, 2.00001);
}

}  // namespace
