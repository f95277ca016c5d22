// Latitude and longitude bounds of the coverage polygon, including charts
// across 180°.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chart/coverage_extent.h"

namespace {

// Checks that ComputeCoverageExtent finds the bounds of a polygon and brings its longitudes into
// one continuous range. Each test fills the fixture's flat table with SetPolygon, adds reference
// points where both signs of longitude occur, then calls Compute, which writes the bounds and may
// rewrite the table in place. ExpectBounds reads the former and Longitudes the latter, so both are
// meaningful only after Compute. Comparisons are exact.
struct LatLon {
    float lat, lon;
};

struct Ref {
    float x, lat, lon;
};

// Coverage table 0 and reference points as the open sequence leaves them.
class CoverageExtent : public ::testing::Test {
protected:
    void SetPolygon(const std::vector<LatLon>& points) {
        std::vector<float> table;
        for (const LatLon& point : points) {
            table.push_back(point.lat);
            table.push_back(point.lon);
        }
        // Replaces the whole table, which also discards longitudes rewritten by an earlier
        // Compute.
        m_table = table;
    }
    void SetRefs(const std::vector<Ref>& refs) {
        // Starts from freshly constructed points, so nothing survives from an earlier call and
        // fields not set below keep their constructed values.
        m_refs.assign(refs.size(), ReferencePoint());
        for (size_t i = 0; i < refs.size(); i++) {
            m_refs[i].x = refs[i].x;
            m_refs[i].lat = refs[i].lat;
            m_refs[i].lon = refs[i].lon;
        }
    }
    std::vector<float> Longitudes() const {
        std::vector<float> out;
        // The table alternates latitude and longitude, so longitudes sit at the odd indices: 1, 3,
        // 5 and 7 for four points.
        for (size_t i = 1; i < m_table.size(); i += 2) out.push_back(m_table[i]);
        return out;
    }
    // Arguments run south, west, north, east. Exact equality works because the tests use values a
    // float holds exactly, such as 181.75.
    void ExpectBounds(float min_lat, float min_lon, float max_lat, float max_lon) const {
        EXPECT_EQ(m_bounds.min_lat, min_lat);
        EXPECT_EQ(m_bounds.min_lon, min_lon);
        EXPECT_EQ(m_bounds.max_lat, max_lat);
        EXPECT_EQ(m_bounds.max_lon, max_lon);
    }
    bool Compute() { return ComputeCoverageExtent(m_table, m_refs, &m_bounds); }

    std::vector<float> m_table;
    std::vector<ReferencePoint> m_refs;
    CoverageBounds m_bounds;
};

TEST_F(CoverageExtent, OneSidedPolygonGivesItsBounds) {
    // The southern bound, 54.0, occurs only at the fourth point, so every point has to be looked
    // at.
    SetPolygon({{54.5f, 10.0f}, {54.5f, 10.5f}, {54.25f, 10.5f}, {54.0f, 10.25f}, {54.25f, 10.0f}});
    EXPECT_TRUE(Compute());
    ExpectBounds(54.0f, 10.0f, 54.5f, 10.5f);
}

TEST_F(CoverageExtent, CrossingOf180IsRewrittenPast180) {
    SetPolygon({{50, 170}, {50, -170}, {40, -170}, {40, 170}});
    SetRefs({{0, 50, 170}, {1000, 50, -170}, {1000, 40, -170}, {0, 40, 170}});
    EXPECT_TRUE(Compute());
    // The eastern bound is -170 + 360 = 190, which keeps min_lon below max_lon across 180°.
    ExpectBounds(40, 170, 50, 190);
    EXPECT_EQ(Longitudes(), (std::vector<float>{170, 190, 190, 170}));
}

TEST_F(CoverageExtent, CrossingWithUnevenLongitudes) {
    SetPolygon({{-10, 179.5f}, {-10, -178.25f}, {-12, -179}, {-12, 178}});
    SetRefs({{20, -10, 179.5f}, {900, -10, -178.25f}, {800, -12, -179}, {0, -12, 178}});
    EXPECT_TRUE(Compute());
    ExpectBounds(-12, 178, -10, 181.75f);
    // Only negative longitudes move: -178.25 becomes 181.75 and -179 becomes 181, while 179.5 and
    // 178 stay.
    EXPECT_EQ(Longitudes(), (std::vector<float>{179.5f, 181.75f, 181, 178}));
}

TEST_F(CoverageExtent, PrimeMeridianStraddleIsLeftUnchanged) {
    SetPolygon({{10, -5}, {10, 5}, {0, 5}, {0, -5}});
    SetRefs({{0, 10, -5}, {1000, 10, 5}, {1000, 0, 5}, {0, 0, -5}});
    // Read through 0° the polygon is 10° wide; through 180° it would run from 5 to 355, 350° wide.
    EXPECT_TRUE(Compute());
    ExpectBounds(0, -5, 10, 5);
    EXPECT_EQ(Longitudes(), (std::vector<float>{-5, 5, 5, -5}));
}

// Whether a polygon of both signs crosses 180° follows from its longitudes
// alone: where the reference points lie on the raster says nothing once the
// chart is turned on it.
TEST_F(CoverageExtent, CrossingIsDecidedByTheLongitudesWhateverTheColumns) {
    struct Case {
        const char* what;
        std::vector<Ref> refs;
        bool crosses;
    };
    const Case cases[] = {
        {"north up", {{0, 50, 170}, {1000, 50, -170}, {1000, 40, -170}, {0, 40, 170}}, true},
        {"half a turn: the eastern points on the left", {{1000, 50, 170}, {0, 50, -170}, {0, 40, -170}, {1000, 40, 170}},
         true},
        {"a quarter turn: one column for each side", {{500, 50, -170}, {500, 40, 170}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because the previous Compute left 190 in place of -170 and the
        // table no longer held both signs.
        SetPolygon({{50, 170}, {50, -170}, {40, -170}, {40, 170}});
        SetRefs(c.refs);
        EXPECT_TRUE(Compute());
        ExpectBounds(40, 170, 50, 190);
        EXPECT_EQ(Longitudes(), (std::vector<float>{170, 190, 190, 170}));
    }
    // Across 0° with the columns running the other way: no crossing.
    SetPolygon({{10, -5}, {10, 5}, {0, 5}, {0, -5}});
    SetRefs({{1000, 10, -5}, {0, 10, 5}, {0, 0, 5}, {1000, 0, -5}});
    EXPECT_TRUE(Compute());
    ExpectBounds(0, -5, 10, 5);
    // Read either way, the narrower reading wins: -100 ... 100 through 180°
    // is 160° wide, but with a point on 0° it can only be the 200° through 0°.
    SetPolygon({{10, -100}, {10, 100}, {0, 100}, {0, -100}});
    // The reference points set above remain in place, as a polygon with both signs fails without
    // them. Here -100 becomes 260, giving 100 to 260.
    EXPECT_TRUE(Compute());
    ExpectBounds(0, 100, 10, 260);
    SetPolygon({{10, -100}, {10, 0}, {10, 100}, {0, 100}, {0, -100}});
    EXPECT_TRUE(Compute());
    ExpectBounds(0, -100, 10, 100);
}

TEST_F(CoverageExtent, BothSignsWithoutReferencePointsFails) {
    SetPolygon({{10, -5}, {10, 5}, {0, 5}});
    // The fixture is new for each test, so m_refs is empty here. The bounds are not checked after
    // a failure.
    EXPECT_FALSE(Compute());
}

TEST_F(CoverageExtent, WesternBoundExactlyZeroNeedsNoReferencePoints) {
    SetPolygon({{10, 0}, {10, 5}, {0, 5}});
    // A bound of exactly 0 does not count as a second sign, so the missing reference points do not
    // matter.
    EXPECT_TRUE(Compute());
    ExpectBounds(0, 0, 10, 5);
}

TEST_F(CoverageExtent, EasternBoundExactlyZeroNeedsNoReferencePoints) {
    SetPolygon({{10, -5}, {10, 0}, {0, -5}});
    EXPECT_TRUE(Compute());
    ExpectBounds(0, -5, 10, 0);
}

TEST_F(CoverageExtent, PolygonBelowMinus180IsShiftedBy360) {
    SetPolygon({{20, -200}, {20, -190}, {10, -190}, {10, -200}});
    EXPECT_TRUE(Compute());
    // -200 + 360 = 160 and -190 + 360 = 170; the table is rewritten along with the bounds, without
    // reference points.
    ExpectBounds(10, 160, 20, 170);
    EXPECT_EQ(Longitudes(), (std::vector<float>{160, 170, 170, 160}));
}

TEST_F(CoverageExtent, PolygonReachingMinus180IsNotShifted) {
    SetPolygon({{20, -200}, {20, -180}, {10, -190}});
    EXPECT_TRUE(Compute());
    // The shift needs the whole polygon below -180; one point exactly on it keeps all longitudes
    // as given.
    ExpectBounds(10, -200, 20, -180);
    EXPECT_EQ(Longitudes(), (std::vector<float>{-200, -180, -190}));
}

}  // namespace
