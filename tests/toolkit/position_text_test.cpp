// Positions typed by users: degrees and minutes with hemispheres, or
// decimal degrees; and the degrees-and-minutes form the programs print.
#include "toolkit/position_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Checks the reading of typed angles and positions and the printing of degrees and minutes.
// ParseAngle takes one angle and the axis it belongs to, which decides the hemisphere letters
// allowed; ParsePosition must find where the latitude ends and the longitude begins. The last test
// feeds FormatDegreesMinutes output back into ParseAngle, so the printed form has to stay readable
// by the parser.
TEST(PositionText, AnglesInTheFormsPeopleWrite) {
    struct Case {
        const char* text;
        Axis axis;
        double degrees;
    };
    const Case cases[] = {
        {"50\xC2\xB0" "00.3'N", Axis::kLatitude, 50.005},
        {"1\xC2\xB0" "02.0'W", Axis::kLongitude, -(1 + 2.0 / 60)},
        {"33 52.1 S", Axis::kLatitude, -(33 + 52.1 / 60)},
        {"s33 52.1", Axis::kLatitude, -(33 + 52.1 / 60)},
        {"151d12.5m e", Axis::kLongitude, 151 + 12.5 / 60},
        {"12\xC2\xB0" "30'15\"N", Axis::kLatitude, 12 + 30.0 / 60 + 15.0 / 3600},
        {"-33.8", Axis::kLatitude, -33.8},
        {"+151.2", Axis::kLongitude, 151.2},
        {" 7 ", Axis::kLongitude, 7},
    };
    for (const Case& c : cases) {
        // Starting from NaN means that a parser returning true without storing a result fails the
        // comparison below.
        double degrees = NAN;
        ASSERT_TRUE(ParseAngle(c.text, c.axis, &degrees)) << c.text;
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
    }
}

TEST(PositionText, RefusesWhatIsNotOneAngle) {
    struct Case {
        const char* text;
        Axis axis;
    };
    const Case cases[] = {
        {"", Axis::kLatitude},          {"N", Axis::kLatitude},
        {"50 60.0 N", Axis::kLatitude},  // minutes must stay below 60
        {"50.5 10 N", Axis::kLatitude},  // minutes after fractional degrees
        {"50 10.5 30", Axis::kLatitude}, // seconds after fractional minutes
        {"S-33", Axis::kLatitude},       // the sign twice
        {"50 E", Axis::kLatitude},       // a longitude's letter on a latitude
        {"10 N", Axis::kLongitude},
        {"1e5", Axis::kLatitude},        {"nan", Axis::kLatitude},
        {"12x", Axis::kLatitude},
    };
    for (const Case& c : cases) {
        double degrees = 0;
        EXPECT_FALSE(ParseAngle(c.text, c.axis, &degrees)) << c.text;
    }
}

TEST(PositionText, PositionsSplitIntoLatitudeAndLongitude) {
    struct Case {
        const char* text;
        double lat, lon;
    };
    // The split cannot rely on spaces: in the second row the letter N alone ends the latitude, in
    // the third the letters come first. Two bare signed decimals are read as two angles, not as
    // degrees and minutes of one.
    const Case cases[] = {
        {"50\xC2\xB0" "00.3'N 1\xC2\xB0" "02.0'W", 50.005, -(1 + 2.0 / 60)},
        {"50\xC2\xB0" "00.3'N1\xC2\xB0" "02.0'W", 50.005, -(1 + 2.0 / 60)},
        {"N50 00.3 W1 02", 50.005, -(1 + 2.0 / 60)},
        {"-33.8 151.2", -33.8, 151.2},
        {"50.005, -1.033", 50.005, -1.033},
        {"58 53.5 N 10 43.25 E", 58 + 53.5 / 60, 10 + 43.25 / 60},
    };
    for (const Case& c : cases) {
        double lat = NAN, lon = NAN;
        ASSERT_TRUE(ParsePosition(c.text, &lat, &lon)) << c.text;
        EXPECT_NEAR(lat, c.lat, 1e-12) << c.text;
        EXPECT_NEAR(lon, c.lon, 1e-12) << c.text;
    }
    double lat = 0, lon = 0;
    // In turn: a single angle, the longitude before the latitude, no number at all, and two
    // latitudes.
    for (const char* bad : {"50.0", "1 02 W 50 00 N", "north", "50 N 60 N"})
        EXPECT_FALSE(ParsePosition(bad, &lat, &lon)) << bad;
}

TEST(PositionText, DegreesAndMinutesRoundTrip) {
    // 0.89996 of a degree is 53.9976 minutes, which rounds to 53.998 at three decimals.
    EXPECT_EQ(FormatDegreesMinutes(58.89996, Axis::kLatitude), "58\xC2\xB0 53.998' N");
    EXPECT_EQ(FormatDegreesMinutes(-1.5, Axis::kLongitude), "1\xC2\xB0 30.000' W");
    // Minutes that round to 60 carry into the degrees.
    EXPECT_EQ(FormatDegreesMinutes(9.99999999, Axis::kLongitude), "10\xC2\xB0 00.000' E");
    // The whole degrees are 0 and cannot carry a sign, so the S has to come from the value itself;
    // 0.25 of a degree is 15 minutes.
    EXPECT_EQ(FormatDegreesMinutes(-0.25, Axis::kLatitude), "0\xC2\xB0 15.000' S");
    for (double v : {-33.8123, 0.0, 12.34567, 179.999}) {
        double back = NAN;
        ASSERT_TRUE(ParseAngle(FormatDegreesMinutes(v, Axis::kLongitude), Axis::kLongitude, &back));
        // Three decimals of a minute are off by at most 0.0005 minutes, and dividing by 60 turns
        // that bound into degrees.
        EXPECT_NEAR(back, v, 0.0005 / 60) << v;
    }
}

}  // namespace
