/*
 * Checks the projection from latitude and longitude to plane metres, and the fits from raster
 * pixels to that plane. The first three tests set a ChartPlane's origin, project points with
 * Forward and compare them with the chart's own projection functions or take them back through an
 * inverse. The last two build an Affine by hand, sample it on a grid with Apply and give the
 * points to FitAffine or FitNorthUp, so the right coefficients are known beforehand.
 */
#include "export/chart_plane.h"

#include <cmath>

#include <gtest/gtest.h>

#include "georef/projections.h"

namespace {

using orvik_export::Affine;
using orvik_export::ChartPlane;
using orvik_export::FitAffine;
using orvik_export::PlanePoint;

TEST(ChartPlaneTest, MercatorIsTheChartsFormulaAndItsFalseNorthingPutsZeroOnTheReferenceParallel) {
    ChartPlane p;
    p.lat0 = 45;
    p.lon0 = 0;
    double x = 0, y = 0;
    p.Forward(45, 5, &x, &y);
    double cx = 0, cy = 0;
    MercatorForward(45, 5, 45, 0, cx, cy);
    // Exact equality: Forward has to give the same bits as MercatorForward, not just a close
    // value.
    EXPECT_EQ(x, cx);
    EXPECT_EQ(y, cy);
    // A Mercator with its origin on the equator and scale 0.9996 gives
    // 0.9996 a ln tan(pi/4 + phi/2)... at 45 degrees; shifted by the false
    // northing it must be 0.
    const double e = std::sqrt(0.0066943799901413165), phi = 45 * M_PI / 180;
    // The isometric latitude on the ellipsoid, about 0.8766 at 45 degrees. It puts the unshifted
    // northing near 5.589e6 m, so the false northing must be about minus that.
    const double iso = std::log(std::tan(M_PI / 4 + phi / 2) * std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2));
    EXPECT_NEAR(0.9996 * 6378137.0 * iso + p.MercatorFalseNorthing(), 0.0, 1e-6);
}

TEST(ChartPlaneTest, LongitudesStayOnTheSideOfTheCentralMeridian) {
    ChartPlane p;
    p.lat0 = -17;
    p.lon0 = 180;
    double west = 0, east = 0, y = 0;
    p.Forward(-17, 179.5, &west, &y);
    p.Forward(-17, -179.5, &east, &y);
    // The two points are one degree apart across the 180 degree line: 0.9996 * 6378137 * pi / 180
    // metres. Without unwrapping -179.5 to 180.5 they would lie 359 degrees apart.
    EXPECT_NEAR(east - west, 111274.96299695627, 1e-6);
    double lat = 0, lon = 0;
    p.Inverse(east, 0, &lat, &lon);
    // The inverse keeps the longitude continuous with lon0, so it is 180.5 and not -179.5. The y
    // of 0 gives lat0 back.
    EXPECT_NEAR(lon, 180.5, 1e-9);
    EXPECT_NEAR(lat, -17, 1e-9);
}

TEST(ChartPlaneTest, TransverseMercatorPlaneIsExactlyWhereTheChartsInverseReturns) {
    ChartPlane p;
    p.kind = ChartPlane::Kind::kTransverseMercator;
    p.lon0 = 9;
    for (double lat : {0.5, 45.123456789, 60.0, 70.0}) {
        for (double lon : {7.0, 9.0, 10.876543219, 12.0}) {
            double x = 0, y = 0, back_lat = 0, back_lon = 0;
            p.Forward(lat, lon, &x, &y);
            TransverseMercatorInverse(x, y, 9, back_lat, back_lon);
            // Far finer than the single-precision forward formula (0.4 m).
            EXPECT_NEAR(back_lat, lat, 1e-10) << lat << "," << lon;
            EXPECT_NEAR(back_lon, lon, 1e-10) << lat << "," << lon;
            double fx = 0, fy = 0;
            // The float arguments alone can move a point by some 0.4 m at 70 degrees, hence the
            // tolerance of a metre here.
            TransverseMercatorForward(static_cast<float>(lat), static_cast<float>(lon), 9.0f, fx, fy);
            EXPECT_NEAR(x, fx, 1.0);
            EXPECT_NEAR(y, fy, 1.0);
        }
    }
}

TEST(ChartPlaneTest, AffineFitRecoversARotatedMapAndRefusesALine) {
    Affine truth;
    const double a = 0.3;
    truth.c[0] = 1.2e6;
    truth.c[1] = 10 * std::cos(a);
    truth.c[2] = 10 * std::sin(a);
    truth.c[3] = -4.5e5;
    truth.c[4] = 10 * std::sin(a);
    truth.c[5] = -10 * std::cos(a);
    std::vector<PlanePoint> points;
    for (int j = 0; j <= 4; j++)
        for (int i = 0; i <= 4; i++) {
            PlanePoint p;
            p.col = 2500.25 * i;
            p.row = 1999.5 * j;
            truth.Apply(p.col, p.row, &p.x, &p.y);
            points.push_back(p);
        }
    Affine fit;
    ASSERT_TRUE(FitAffine(points, &fit));
    // The tolerance grows with the coefficient: 1.2 m for the origin of 1.2e6, but about 1e-5 for
    // the terms near 10, which are multiplied by thousands of pixels.
    for (int k = 0; k < 6; k++) EXPECT_NEAR(fit.c[k], truth.c[k], 1e-6 * std::max(1.0, std::fabs(truth.c[k])));
    EXPECT_FALSE(fit.IsAxisAligned(10000, 8000));

    Affine north_up;
    north_up.c[1] = 10;
    north_up.c[5] = -10;
    // Over 8000 rows this term moves x by 8e-9 m, far below a pixel, so it still counts as
    // aligned.
    north_up.c[2] = 1e-12;
    EXPECT_TRUE(north_up.IsAxisAligned(10000, 8000));

    // Points on one line leave the affine undetermined across it; two points give four equations
    // for six unknowns.
    std::vector<PlanePoint> line;
    for (int i = 0; i < 5; i++) line.push_back({1.0 * i, 2.0 * i, 3.0 * i, 4.0 * i});
    EXPECT_FALSE(FitAffine(line, &fit));
    EXPECT_FALSE(FitAffine({points[0], points[1]}, &fit));
}

TEST(ChartPlaneTest, ANorthUpFitIsNorthUpUnlessTheChartIsTurned) {
    // A 700 x 500 raster of 12 m pixels, north-up but for the terms a fit's
    // noise leaves, then turned by 0.1 degree: its corner moves 1.2 pixels.
    const struct {
        double degrees, shear;
        bool north_up;
    } cases[] = {{0, 0, true}, {0, 1e-8, true}, {0.0005, 0, true}, {0.1, 0, false}, {20, 0, false}};
    for (const auto& c : cases) {
        const double a = c.degrees * 3.141592653589793 / 180;
        Affine truth;
        truth.c[0] = 500000;
        truth.c[1] = 12 * std::cos(a);
        truth.c[2] = 12 * std::sin(a) + c.shear;
        truth.c[3] = 6000000;
        truth.c[4] = 12 * std::sin(a);
        truth.c[5] = -12 * std::cos(a);
        std::vector<PlanePoint> points;
        for (int j = 0; j <= 16; j++)
            for (int i = 0; i <= 16; i++) {
                PlanePoint p;
                p.col = 699.0 * i / 16;
                p.row = 499.0 * j / 16;
                truth.Apply(p.col, p.row, &p.x, &p.y);
                points.push_back(p);
            }
        Affine fit;
        // Turned by 0.0005 degree, the far edge moves 699 * 8.7e-6 = 0.006 pixel, which passes the
        // 0.05 limit below.
        double miss = -1;
        const bool fitted = FitNorthUp(points, &fit, &miss);
        EXPECT_EQ(fitted && miss < 0.05, c.north_up) << c.degrees << " degrees: misses by " << miss;
        if (c.north_up) {
            // Exactly zero, not merely small: a north-up fit has no cross terms.
            EXPECT_EQ(fit.c[2], 0);
            EXPECT_EQ(fit.c[4], 0);
            EXPECT_TRUE(fit.IsAxisAligned(700, 500));
        }
    }
}

}  // namespace
