// The commands' longitude wraps and ground distances.
#include "toolkit/geodesy.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using orvik_geodesy::GroundDistance;
using orvik_geodesy::LongitudeNear;
using orvik_geodesy::WrapLongitude;

TEST(Geodesy, LongitudesWrapExactlyAndInTimeWhateverTheirSize) {
    const struct {
        double lon, wrapped;
    } wraps[] = {{0, 0}, {180, 180}, {-180, -180}, {190, 190 - 360.0}, {-190, 170}, {359.5, -0.5},
                 {720.25, 0.25}, {1e20, -80}, {-1e20, 80}};  // 1e20 = 280 + 360 n
    for (const auto& c : wraps) EXPECT_EQ(WrapLongitude(c.lon), c.wrapped) << c.lon;
    const struct {
        double lon, ref, near;
    } nears[] = {{-179.5, 179.0, 180.5}, {180.5, -179.0, -179.5}, {10.1, 3.3, 10.1}, {190, 10, 190},
                 {191, 10, -169}, {-170, 10, -170}, {1e20, 0, -80}};
    for (const auto& c : nears) EXPECT_EQ(LongitudeNear(c.lon, c.ref), c.near) << c.lon << " near " << c.ref;
    // Beyond what a double holds of a longitude, still within half a turn.
    for (double ref : {-170.0, 10.0, 179.5}) EXPECT_LE(std::fabs(LongitudeNear(-3e19, ref) - ref), 180) << ref;
    // Within half a turn already: the very same number comes back.
    EXPECT_EQ(LongitudeNear(0.1 + 0.2, 0.7), 0.1 + 0.2);
}

TEST(Geodesy, GroundDistancesOfNearbyPointsOnTheEllipsoid) {
    const struct {
        double lat1, lon1, lat2, lon2, metres, tolerance;
    } cases[] = {
        {0, 0, 0, 0.001, 111.319, 0.001},          // a thousandth of a degree along the equator
        {0, 0, 0.001, 0, 110.574, 0.001},          // and along a meridian
        {60, 10, 60, 10.001, 55.800, 0.001},       // half as much east at 60 degrees
        {10, 179.9995, 10, -179.9995, 109.64, 0.01},  // the short way across 180 degrees
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GroundDistance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, c.tolerance) << c.lat1 << "," << c.lon1;
}

}  // namespace
