// The viewer's measures: distance and bearing on the WGS 84 ellipsoid,
// against PROJ's own geod program, and the round lengths of the scale bar.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "viewer/scale_bar.h"
#include "viewer/sea_measure.h"

namespace {

// geod -I on one pair: the forward azimuth (degrees) and the distance
// (metres); false when PROJ's tools are missing.
bool Geod(double lat1, double lon1, double lat2, double lon2, double* azimuth, double* metres) {
    const std::string command = "echo '" + std::to_string(lat1) + " " + std::to_string(lon1) + " " +
                                std::to_string(lat2) + " " + std::to_string(lon2) +
                                "' | geod +ellps=WGS84 -I -f %.12f -F %.6f +units=m 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    double back = 0;
    const int n = std::fscanf(p, "%lf %lf %lf", azimuth, &back, metres);
    return pclose(p) == 0 && n == 3;
}

TEST(SeaMeasure, AgreesWithProjGeodOnTheEllipsoid) {
    if (std::system("command -v geod >/dev/null 2>&1") != 0) GTEST_SKIP() << "geod is missing (Debian proj-bin)";
    // std::to_string keeps six decimals: the positions below have no more.
    const double pairs[][4] = {
        {58.9, 10.65, 58.95, 10.75},      // across a harbour chart at 59 degrees north
        {58.874630, 10.633642, 58.925350, 10.766358},  // the sample chart's diagonal
        {50.0, -1.0, 51.0, -1.0},         // north along a meridian
        {51.0, -1.0, 50.0, -1.0},         // and back south
        {0.0, 179.5, 0.0, -179.5},        // east across 180 degrees
        {-33.8, 151.2, -33.9, 151.3},     // south of the equator
        {60.0, 0.0, 60.0, 10.0},          // along a parallel: the geodesic starts north of east
        {0.0, 0.0, 0.0, 90.0},            // a quarter of the equator
        {78.2, 15.6, 79.0, 11.9},         // the far north
    };
    for (const auto& p : pairs) {
        double azimuth = 0, metres = 0;
        ASSERT_TRUE(Geod(p[0], p[1], p[2], p[3], &azimuth, &metres));
        const SeaMeasure m = MeasureOnEllipsoid(p[0], p[1], p[2], p[3]);
        // geod prints micrometres and twelve decimals of a degree.
        EXPECT_NEAR(m.metres, metres, 1e-5) << p[0] << "," << p[1];
        EXPECT_NEAR(m.nautical_miles, metres / 1852, 1e-8) << p[0] << "," << p[1];
        const double expected = azimuth < 0 ? azimuth + 360 : azimuth;
        EXPECT_NEAR(std::remainder(m.bearing_true - expected, 360.0), 0, 1e-9) << p[0] << "," << p[1];
        EXPECT_GE(m.bearing_true, 0);
        EXPECT_LT(m.bearing_true, 360);
    }
}

TEST(SeaMeasure, CardinalBearingsAndNothingBetweenOnePlace) {
    struct Case {
        double lat1, lon1, lat2, lon2, bearing;
    };
    const Case cases[] = {
        {50, -1, 51, -1, 0}, {51, -1, 50, -1, 180}, {0, 10, 0, 11, 90}, {0, 11, 0, 10, 270}, {0, 179.5, 0, -179.5, 90},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MeasureOnEllipsoid(c.lat1, c.lon1, c.lat2, c.lon2).bearing_true, c.bearing, 1e-9) << c.lat1;
    EXPECT_EQ(MeasureOnEllipsoid(10, 20, 10, 20).metres, 0);
    // A degree of latitude at 50 degrees north is 111.229 km on WGS 84 (a
    // sphere of the mean radius has 111.195 km everywhere).
    EXPECT_NEAR(MeasureOnEllipsoid(49.5, 0, 50.5, 0).metres, 111229, 1);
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
