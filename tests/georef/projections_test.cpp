/*
 * Checks the forward and inverse formulas of the Mercator, Transverse Mercator and polyconic
 * projections, and the helper that shifts a longitude by whole turns. Tables of fixed points pin
 * the forward functions to known metres; round trips then feed forward results to the matching
 * inverse and expect the starting degrees back. The two kinds of check need each other, since a
 * round trip cannot notice an error that both directions share. Angles are degrees, and the
 * projections hand their results back through reference arguments. No state passes between tests.
 */
#include "georef/projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One degree of longitude in this Mercator: 0.9996 times the 111319.49079327357 m of an equatorial
// degree in the polyconic table. Easting depends on lon - lon0 alone, so the same figure serves at
// 45N, 70S and 80N.
constexpr double kMetresPerDegreeLon = 111274.96299695627;

// x and y are relative to lat0, lon0, so a point equal to its origin gives 0, 0. A tolerance of 0
// demands exactly that.
struct MercatorCase {
    const char* what;
    double lat, lon, lat0, lon0;
    double x, y;
    double tolerance;  // metres
};

TEST(MercatorForward, KnownValues) {
    const MercatorCase cases[] = {
        {"origin at the equator", 0, 0, 0, 0, 0, 0, 0},
        {"origin in the north", 20, 0, 20, 0, 0, 0, 0},
        {"origin in the south-east", -33.5, 151.2, -33.5, 151.2, 0, 0, 0},
        {"origin near the date line", 60, -170, 60, -170, 0, 0, 0},
        {"one degree east at the equator", 0, 1, 0, 0, kMetresPerDegreeLon, 0, 1e-8},
        {"one degree east at 45N", 45, 6, 45, 5, kMetresPerDegreeLon, 0, 1e-8},
        {"one degree west at 70S", -70, -11, -70, -10, -kMetresPerDegreeLon, 0, 1e-8},
        {"one degree east at 80N", 80, 181, 80, 180, kMetresPerDegreeLon, 0, 1e-8},
        {"published point", 45, 5, 20, 0, 556374.8149847813, 3331539.12, 0.005},
        // Longitudes are not wrapped: callers bring them to lon0's side.
        {"no wrap across 180", 0, -179, 0, 179, -358 * kMetresPerDegreeLon, 0, 1e-6},
    };
    for (const auto& c : cases) {
        // Starting from NaN makes an output that is not written fail, because a NaN difference is
        // within no tolerance. Starting from 0 would let the origin rows pass.
        double x = NAN, y = NAN;
        MercatorForward(c.lat, c.lon, c.lat0, c.lon0, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.what;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.what;
    }
}

// The symmetry holds because lat0 is 0 here; another origin shifts the northings by a constant.
TEST(MercatorForward, NorthingIsOddInLatitudeAndGrowsPoleward) {
    // Minus infinity lets the first latitude, -80, pass the rising check without a special case.
    double previous = -std::numeric_limits<double>::infinity();
    for (int lat = -80; lat <= 80; lat += 10) {
        double x = 0, y_north = 0, y_south = 0;
        MercatorForward(lat, 0, 0, 0, x, y_north);
        MercatorForward(-lat, 0, 0, 0, x, y_south);
        EXPECT_NEAR(y_north, -y_south, 1e-6) << lat;
        EXPECT_GT(y_north, previous) << lat;
        previous = y_north;
    }
}

TEST(MercatorInverse, ReturnsTheForwardInput) {
    struct Case {
        double lat, lon, lat0, lon0;
    };
    // Longitudes past 180 must come back as they went in: 181.5 with lon0 179 returns as 181.5,
    // not -178.5.
    const Case cases[] = {
        {45, 5, 20, 0},   {0, 0, 0, 0},      {-80, 12.5, -75, 10}, {80, -3, 60, 0},
        {-1e-7, 1e-7, 0, 0}, {33.3, 179.9, 30, 178}, {-45, 181.5, -40, 179},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0, lat = NAN, lon = NAN;
        MercatorForward(c.lat, c.lon, c.lat0, c.lon0, x, y);
        MercatorInverse(x, y, c.lat0, c.lon0, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.lat << "," << c.lon;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.lat << "," << c.lon;
    }
}

struct TransverseCase {
    const char* what;
    float lat, lon, lon0;
    double x, y;
    double tolerance;  // metres
};

// No 0.9996 factor applies here: 45N gives the full meridian arc. On the equator 3 degrees come to
// 334112.20 m, about 154 m more than 3 * 111319.49, since the scale grows away from the central
// meridian.
TEST(TransverseMercatorForward, KnownValues) {
    const TransverseCase cases[] = {
        {"meridian arc to 45N", 45, 0, 0, 0, 4984944.378, 0.0005},
        {"meridian arc to 45S", -45, 0, 0, 0, -4984944.378, 0.0005},
        {"central meridian elsewhere", 45, 9, 9, 0, 4984944.378, 0.0005},
        {"equator, 3 degrees east", 0, 3, 0, 334112.20, 0, 0.005},
        {"equator, 3 degrees west", 0, -3, 0, -334112.20, 0, 0.005},
        {"origin", 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double x = NAN, y = NAN;
        TransverseMercatorForward(c.lat, c.lon, c.lon0, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.what;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.what;
    }
}

TEST(TransverseMercatorForward, WorksFromTheSinglePrecisionAngles) {
    // Both doubles round to the same float (half a float step at 45 degrees
    // is 1.9e-6), so they must give the same point.
    const double a = 45.123456789;
    // Adding to the rounded value keeps b within half a step of that float, whichever way a was
    // rounded; a + 1e-6 could cross over to the next one.
    const double b = static_cast<double>(static_cast<float>(a)) + 1e-6;
    // The exact comparisons below mean something only if this holds.
    ASSERT_EQ(static_cast<float>(a), static_cast<float>(b));
    double xa = 0, ya = 0, xb = 0, yb = 0;
    TransverseMercatorForward(a, 2.5, 0, xa, ya);
    TransverseMercatorForward(b, 2.5, 0, xb, yb);
    EXPECT_EQ(xa, xb);
    EXPECT_EQ(ya, yb);

    // The next float up is one single-precision step (about 3.8e-6 degrees,
    // 0.42 m of northing) away.
    const float next = std::nextafter(static_cast<float>(a), 100.0f);
    double xn = 0, yn = 0;
    TransverseMercatorForward(next, 2.5f, 0.0f, xn, yn);
    EXPECT_NEAR(yn - ya, 0.42, 0.01);
}

TEST(TransverseMercatorInverse, ReturnsTheForwardInput) {
    struct Case {
        float lat, lon, lon0;
        double tolerance;  // degrees
    };
    // Longitude needs the wider tolerance at 80N: a degree there is only about 19.3 km, so 0.2 mm
    // is already 1e-8 degrees.
    const Case cases[] = {
        {60, 2.5, 0, 1e-8},
        {-60, -2.5, 0, 1e-8},
        {30, 1, 0, 1e-8},
        {0, 0, 0, 1e-12},
        // On the central meridian only the truncated footpoint series errs.
        {45, 9, 9, 2e-9},
        // Far north and 3 degrees out the truncated series part by ~0.2 mm.
        {80, 3, 0, 2e-8},
        {-80, -177, -179, 2e-8},
    };
    for (const auto& c : cases) {
        double x = 0, y = 0, lat = NAN, lon = NAN;
        TransverseMercatorForward(c.lat, c.lon, c.lon0, x, y);
        TransverseMercatorInverse(x, y, c.lon0, lat, lon);
        EXPECT_NEAR(lat, c.lat, c.tolerance) << c.lat << "," << c.lon;
        EXPECT_NEAR(lon, c.lon, c.tolerance) << c.lat << "," << c.lon;
    }
}

// A float widens to double unchanged, so both functions start from the same numbers and must agree
// to the last bit.
TEST(TransverseMercatorForward, ExactFromDoublesIsTheFloatVersionOnFloatValues) {
    const float lat = 47.61f, lon = 8.43f, lon0 = 9.0f;
    double xf = 0, yf = 0, xd = 0, yd = 0;
    TransverseMercatorForward(lat, lon, lon0, xf, yf);
    TransverseMercatorForwardExact(lat, lon, lon0, xd, yd);
    EXPECT_EQ(xf, xd);
    EXPECT_EQ(yf, yd);
    // Between two floats the exact version moves, the float one cannot.
    TransverseMercatorForwardExact(47.61 + 1e-7, lon, lon0, xd, yd);
    // yf still belongs to the float latitude. The gap has two parts: the added 1e-7 degrees, 0.011
    // m at 111000 m a degree, and what rounding 47.61 to float changed, at the same rate.
    EXPECT_NEAR(yd - yf, 0.011 + (47.61 - static_cast<double>(lat)) * 111000, 0.002);
}

// For 60N, N is about 6394209 m, so the parallel's radius is 3691698 m. Two degrees of longitude
// turn the arc by 2 sin(60) = 1.732 degrees, and the radius times the sine of that is the 111583 m
// of x.
TEST(Polyconic, KnownValuesAndRoundTrip) {
    struct Case {
        const char* what;
        double lat, lon, lon0, x, y, tolerance;  // metres
    } const cases[] = {
        // The central meridian is the meridian arc, as in Transverse Mercator.
        {"meridian arc to 45N", 45, 9, 9, 0, 4984944.378, 0.0005},
        // The equator is true to scale: a degree is a * pi / 180.
        {"equator, 1 degree east", 0, 1, 0, 111319.49079327357, 0, 1e-6},
        {"equator, 5 degrees west", 0, -5, 0, -556597.4539663679, 0, 1e-6},
        // Away from the meridian each parallel is an arc of radius N cot(phi)
        // (the meridian arc here from numerical integration of the radius of
        // curvature).
        {"parallel 60N, 2 degrees east", 60, 2, 0, 111583.00626901945, 6655759.524490948, 0.002},
    };
    for (const auto& c : cases) {
        double x = NAN, y = NAN, lat = NAN, lon = NAN;
        PolyconicForward(c.lat, c.lon, c.lon0, x, y);
        EXPECT_NEAR(x, c.x, c.tolerance) << c.what;
        EXPECT_NEAR(y, c.y, c.tolerance) << c.what;
        // The inverse gets the computed x and y, not the table's, so the 2 mm tolerance of a row
        // does not enter the round trip; 1e-11 degrees is about a micrometre.
        PolyconicInverse(x, y, c.lon0, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-11) << c.what;
        EXPECT_NEAR(lon, c.lon, 1e-11) << c.what;
    }
}

// Exactly 180 away stays put, on either side. 900.25 near 0 drops three turns, 900.25 - 1080 =
// -179.75. The values survive adding 360 without rounding, and 1e-9 must come back untouched, so
// exact equality is used.
TEST(LongitudeNear, MovesByWholeTurnsOnlyWhenMoreThanHalfATurnAway) {
    const struct {
        double lon, lon0, expected;
    } cases[] = {
        {10.125, 0, 10.125},      {180, 0, 180},       {-180, 0, -180},    {-179.5, 180, 180.5},
        {181, -180, -179},        {179, -180, -181},   {-1.5, 179, 358.5}, {900.25, 0, -179.75},
        {-1080.5, 0, -0.5},       {0.5, 540, 360.5},   {1e-9, 1e-9, 1e-9},
    };
    for (const auto& c : cases) EXPECT_EQ(LongitudeNear(c.lon, c.lon0), c.expected) << c.lon << " near " << c.lon0;
}

}  // namespace
