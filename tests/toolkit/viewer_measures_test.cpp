// The viewer's measures: great-circle distance and bearing, and the round
// lengths of the scale bar.
#include <cmath>

#include <gtest/gtest.h>

#include "toolkit/geodesy.h"
#include "viewer/scale_bar.h"

namespace {

using orvik_geodesy::DistanceBearing;
using orvik_geodesy::GreatCircle;
using orvik_geodesy::kEarthMeanRadiusMetres;
using orvik_geodesy::kMetresPerNauticalMile;

TEST(GreatCircle, DistancesAndBearingsOfKnownPairs) {
    const double one_degree_nm = M_PI / 180 * kEarthMeanRadiusMetres / kMetresPerNauticalMile;  // 60.04
    struct Case {
        double lat1, lon1, lat2, lon2;
        double nm, bearing;
    };
    const Case cases[] = {
        {50, -1, 51, -1, one_degree_nm, 0},           // north along a meridian
        {51, -1, 50, -1, one_degree_nm, 180},         // and back south
        {0, 10, 0, 11, one_degree_nm, 90},            // east along the equator
        {0, 11, 0, 10, one_degree_nm, 270},
        {0, 179.5, 0, -179.5, one_degree_nm, 90},     // east across 180 degrees
        {0, 0, 0, 90, 90 * one_degree_nm, 90},        // a quarter of the equator
        {10, 20, 10, 20, 0, 0},
    };
    for (const Case& c : cases) {
        const DistanceBearing r = GreatCircle(c.lat1, c.lon1, c.lat2, c.lon2);
        EXPECT_NEAR(r.nautical_miles, c.nm, 1e-9 * (1 + c.nm)) << c.lat1 << "," << c.lon1;
        EXPECT_NEAR(r.bearing_true, c.bearing, 1e-9) << c.lat1 << "," << c.lon1;
    }
    // On a parallel away from the equator the great circle starts north of
    // east and is shorter than the parallel's arc.
    const DistanceBearing r = GreatCircle(60, 0, 60, 10);
    EXPECT_GT(r.bearing_true, 80);
    EXPECT_LT(r.bearing_true, 90);
    EXPECT_LT(r.nautical_miles, 10 * one_degree_nm * 0.5);
    EXPECT_GT(r.nautical_miles, 10 * one_degree_nm * 0.49);
}

TEST(ScaleBar, RoundLengthsThatFit) {
    struct Case {
        double metres_per_pixel, unit;
        int max_pixels;
        double units;
        int pixels;
        const char* label;
    };
    const Case cases[] = {
        {10, 1, 150, 1000, 100, "1 km"},     // 1500 m of room
        {10, 1, 99, 500, 50, "500 m"},
        {3, 1, 150, 200, 67, "200 m"},       // 450 m of room
        {50, 1852, 150, 2, 74, "2 NM"},      // 4.05 NM of room
        {5, 1852, 150, 0.2, 74, "0.2 NM"},
        {1852, 1852, 100, 100, 100, "100 NM"}, // exactly fits
    };
    for (const Case& c : cases) {
        const ScaleBarLength r = ScaleBarFor(c.metres_per_pixel, c.unit, c.max_pixels);
        EXPECT_DOUBLE_EQ(r.units, c.units) << c.label;
        EXPECT_EQ(r.pixels, c.pixels) << c.label;
        EXPECT_EQ(r.label, c.label);
        EXPECT_LE(r.pixels, c.max_pixels);
    }
    EXPECT_EQ(ScaleBarFor(0, 1, 100).units, 0);
    EXPECT_EQ(ScaleBarFor(1e-9, 1, 100).units, 0);  // not even a millimetre's bar is short enough
}

}  // namespace

#include "viewer/file_patterns.h"

namespace {

TEST(FilePatterns, TheMaskInEveryLetterCaseChartsComeIn) {
    EXPECT_EQ(AnyCasePattern("*.CAP"), "*.CAP;*.cap;*.Cap");
    EXPECT_EQ(AnyCasePattern("*.cap"), "*.cap;*.CAP;*.Cap");
    EXPECT_EQ(AnyCasePattern("*.Cap"), "*.Cap;*.cap;*.CAP");
    EXPECT_EQ(AnyCasePattern("*"), "*");
}

}  // namespace
