#include "export/web_mercator.h"

#include <gtest/gtest.h>

namespace {

using namespace orvik_export;

TEST(WebMercatorTest, WorldPixelsOfKnownPlaces) {
    struct Case {
        double lat, lon;
        int zoom;
        double x, y;
    } cases[] = {
        {0, 0, 0, 128, 128},
        {kWebMercatorMaxLat, -180, 0, 0, 0},
        {-kWebMercatorMaxLat, 180, 1, 512, 512},
        {89.9, 90, 2, 768, 0},  // beyond the square world: clamped to its edge
        {0, -90, 3, 512, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << "," << c.lon << " z" << c.zoom);
        EXPECT_NEAR(LonToWorldX(c.lon, c.zoom), c.x, 1e-6);
        EXPECT_NEAR(LatToWorldY(c.lat, c.zoom), c.y, 1e-6);
    }
}

TEST(WebMercatorTest, InverseReturnsThePosition) {
    for (double lat : {-80.0, -33.3, 0.0, 12.5, 59.9, 85.0}) {
        for (int zoom : {0, 7, 18}) {
            EXPECT_NEAR(WorldYToLat(LatToWorldY(lat, zoom), zoom), lat, 1e-9);
            EXPECT_NEAR(WorldXToLon(LonToWorldX(lat * 2, zoom), zoom), lat * 2, 1e-9);
        }
    }
}

TEST(WebMercatorTest, TmsRowsCountFromTheSouth) {
    EXPECT_EQ(TmsRow(0, 0), 0);
    EXPECT_EQ(TmsRow(0, 3), 7);
    EXPECT_EQ(TmsRow(7, 3), 0);
    EXPECT_EQ(TmsRow(5, 10), 1018);
}

TEST(WebMercatorTest, FinestZoomIsTheFirstAtLeastAsFineAsTheChart) {
    // At the equator a zoom-z tile pixel covers 156543.03 / 2^z metres.
    EXPECT_EQ(FinestZoomFor(0, 156543.04), 0);
    EXPECT_EQ(FinestZoomFor(0, 156543.0), 1);
    EXPECT_EQ(FinestZoomFor(0, 10.0), 14);  // 9.55 m at zoom 14, 19.1 m at 13
    // At 60 degrees a tile pixel covers half as much ground: one zoom less.
    EXPECT_EQ(FinestZoomFor(60, 10.0), 13);
    EXPECT_NEAR(TilePixelMetres(60, 13), 9.5546, 1e-3);
}

TEST(WebMercatorTest, TileRangesOfBoxes) {
    // Zoom 2: four tiles a side, 90 degrees of longitude each.
    TileRange r = TilesCovering(-10, -100, 10, -80, 2);
    EXPECT_EQ(r.x_first, 0);
    EXPECT_EQ(r.x_last, 1);
    EXPECT_EQ(r.y_first, 1);
    EXPECT_EQ(r.y_last, 2);
    // A box whose east edge is a tile edge does not take the next tile.
    r = TilesCovering(1, 0, 2, 90, 2);
    EXPECT_EQ(r.x_first, 2);
    EXPECT_EQ(r.x_last, 2);
    EXPECT_EQ(r.y_first, 1);
    EXPECT_EQ(r.y_last, 1);
    // Across 180 degrees the range wraps.
    r = TilesCovering(-20, 170, -10, -170, 3);
    EXPECT_EQ(r.x_first, 7);
    EXPECT_EQ(r.x_last, 0);
}

}  // namespace
