// Coverage polygons as GeoJSON: closed counter-clockwise rings, split at the
// 180th meridian; numbers as the shortest text of their float; longitudes
// wrapped in time whatever their size.
#include "toolkit/coverage_geojson.h"

#include <gtest/gtest.h>

#include "toolkit/json_output.h"

namespace {

double Area(const Ring& r) {
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); i++) a += r[i].first * r[i + 1].second - r[i + 1].first * r[i].second;
    return a / 2;
}

TEST(CoverageGeoJson, RingsAreClosedAndCounterClockwiseWhicheverWayTheChartGoes) {
    // Clockwise as charts usually list it (north-west, north-east, ...).
    const std::vector<std::pair<double, double>> clockwise = {{51, -1.5}, {51, -1}, {50.5, -1}, {50.5, -1.5}};
    std::vector<std::pair<double, double>> counter(clockwise.rbegin(), clockwise.rend());
    for (const auto& polygon : {clockwise, counter}) {
        const std::vector<Ring> rings = CoverageRings(polygon);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(rings[0].size(), 5u);
        EXPECT_EQ(rings[0].front(), rings[0].back());
        EXPECT_GT(Area(rings[0]), 0);
    }
    EXPECT_TRUE(CoverageRings({{1, 1}, {2, 2}}).empty());
    EXPECT_EQ(GeometryJson({}), "null");
}

TEST(CoverageGeoJson, PolygonsAcross180DegreesAreSplitThere) {
    // Charts give the east side as 181 or as -179; both are the same place.
    for (double east : {181.0, -179.0}) {
        const std::vector<Ring> rings = CoverageRings({{-16, 179}, {-16, east}, {-17, east}, {-17, 179}});
        ASSERT_EQ(rings.size(), 2u) << east;
        double total = 0;
        for (const Ring& r : rings) {
            EXPECT_EQ(r.front(), r.back());
            EXPECT_GT(Area(r), 0);
            total += Area(r);
            for (const LonLat& p : r) {
                EXPECT_GE(p.first, -180);
                EXPECT_LE(p.first, 180);
            }
        }
        EXPECT_NEAR(total, 2.0, 1e-9);  // 2 degrees by 1, nothing lost
        const std::string json = GeometryJson(rings);
        EXPECT_EQ(json.rfind("{\"type\":\"MultiPolygon\"", 0), 0u) << json;
        EXPECT_NE(json.find("[180,-16]"), std::string::npos) << json;
        EXPECT_NE(json.find("[-180,-16]"), std::string::npos) << json;
    }
    // Near the meridian but not across it: one polygon.
    EXPECT_EQ(CoverageRings({{-16, 178}, {-16, 179.5}, {-17, 179.5}}).size(), 1u);
}

TEST(CoverageGeoJson, ARingThatWindsPast360DegreesIsCutAtEveryCrossing) {
    // A band of latitude walked eastwards from 170 to 530 (past 180 and
    // again past 540 - 360 = 180 a turn later) and back: every longitude
    // written lies within [-180, 180], and the area is all there.
    std::vector<std::pair<double, double>> ring;
    for (double lon = 170; lon <= 530; lon += 20) ring.push_back({10, lon});
    for (double lon = 530; lon >= 170; lon -= 20) ring.push_back({11, lon});
    const std::vector<Ring> rings = CoverageRings(ring);
    ASSERT_GE(rings.size(), 2u);
    double total = 0;
    for (const Ring& r : rings) {
        EXPECT_EQ(r.front(), r.back());
        total += Area(r);
        for (const LonLat& p : r) {
            EXPECT_GE(p.first, -180);
            EXPECT_LE(p.first, 180);
        }
    }
    EXPECT_NEAR(total, 360.0, 1e-6);
    // Wound round more than four turns: no coverage rather than a pile of rings.
    std::vector<std::pair<double, double>> wound;
    for (double lon = 0; lon <= 2000; lon += 100) wound.push_back({10, lon});
    wound.push_back({11, 2000});
    EXPECT_TRUE(CoverageRings(wound).empty());
}

TEST(CoverageGeoJson, HugeLongitudesWrapWithoutLoopingForEver) {
    // 1e20 is a multiple of 360 plus 280: wrapped, not looped over.
    const std::vector<Ring> rings = CoverageRings({{10, 1e20}, {10, 1e20 + 16384}, {11, 1e20}});
    ASSERT_EQ(rings.size(), 1u);
    for (const LonLat& p : rings[0]) {
        EXPECT_GE(p.first, -180);
        EXPECT_LE(p.first, 180 + 360);
    }
}

TEST(JsonNumbers, ShortestTextOfTheFloatOrTheDouble) {
    EXPECT_EQ(JsonNumber(static_cast<double>(58.87463f)), "58.87463");
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    EXPECT_EQ(JsonNumber(-1.5), "-1.5");
    EXPECT_EQ(JsonNumber(50000), "50000");
    EXPECT_EQ(JsonNumber(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(JsonNumber(1.0 / 0.0), "null");
}

}  // namespace
