#include "georef/datum_shift.h"

#include <gtest/gtest.h>

#include <cmath>

#include "georef/datum_table.h"

namespace {

struct ShiftCase {
    const char* what;
    double lat, lon;
    int from, to;
    double lat_out, lon_out;
    double tolerance;  // degrees
};

TEST(DatumShift, KnownShiftsToWgs84) {
    const ShiftCase cases[] = {
        {"NAD27 CONUS", 40, -75, 61, 100, 40.0000120, -74.9996056, 5e-8},
        {"European 1950", 50, 5, 28, 100, 49.9991470, 4.9987441, 5e-8},
    };
    for (const auto& c : cases) {
        double lat = NAN, lon = NAN;
        DatumShift(c.lat, c.lon, &lat, &lon, c.from, c.to);
        EXPECT_NEAR(lat, c.lat_out, c.tolerance) << c.what;
        EXPECT_NEAR(lon, c.lon_out, c.tolerance) << c.what;
    }
}

TEST(DatumShift, ShiftsInSecondsOfArc) {
    struct Case {
        const char* what;
        double lat, lon;
        int from;
        double dlat_sec, dlon_sec, tolerance_sec;
    };
    const Case cases[] = {
        {"NAD27 CONUS", 40, -75, 61, 0.043, 1.420, 0.0005},
        {"European 1950", 50, 5, 28, -3.071, -4.521, 0.0005},
        // GRS 80 and WGS 84 differ only in the flattening, and NAD83 has no
        // origin shift.
        {"NAD83", 45, 10, 66, -3.4e-6, 0, 0.05e-6},
    };
    for (const auto& c : cases) {
        double lat = NAN, lon = NAN;
        DatumShift(c.lat, c.lon, &lat, &lon, c.from, kWgs84DatumIndex);
        EXPECT_NEAR((lat - c.lat) * 3600.0, c.dlat_sec, c.tolerance_sec) << c.what;
        EXPECT_NEAR((lon - c.lon) * 3600.0, c.dlon_sec, c.tolerance_sec) << c.what;
    }
}

TEST(DatumShift, SameDatumLeavesPositionUnchanged) {
    const double points[][2] = {{0, 0}, {45, 10}, {-80, -179.5}, {80, 179.5}, {-33.9, 18.4}};
    for (const auto& p : points) {
        double lat = NAN, lon = NAN;
        DatumShift(p[0], p[1], &lat, &lon, kWgs84DatumIndex, kWgs84DatumIndex);
        EXPECT_EQ(lat, p[0]);
        EXPECT_EQ(lon, p[1]);
    }
}

TEST(DatumShift, UsesTheTargetsEllipsoidButNotItsOrigin) {
    // "WGS 72" has dz = 5, but as the target only its ellipsoid counts: from
    // WGS 84 (no origin shift) the longitude stays put.
    double lat = NAN, lon = NAN;
    DatumShift(45, 10, &lat, &lon, kWgs84DatumIndex, 99);
    EXPECT_EQ(lon, 10.0);
    EXPECT_NE(lat, 45.0);

    // Same source, targets that share an ellipsoid give the same result
    // whatever their own origin shifts are (rows 28 and 101 both use
    // International 1924).
    double lat_a = NAN, lon_a = NAN, lat_b = NAN, lon_b = NAN;
    DatumShift(40, -75, &lat_a, &lon_a, 61, 28);
    DatumShift(40, -75, &lat_b, &lon_b, 61, 101);
    EXPECT_EQ(lat_a, lat_b);
    EXPECT_EQ(lon_a, lon_b);
}

TEST(DatumShift, RowOutsideTheTableLeavesPositionUnchanged) {
    const int bad_rows[][2] = {{-1, kWgs84DatumIndex}, {kWgs84DatumIndex, -1}, {kDatumCount, 100}, {61, kDatumCount}};
    for (const auto& rows : bad_rows) {
        double lat = NAN, lon = NAN;
        DatumShift(40, -75, &lat, &lon, rows[0], rows[1]);
        EXPECT_EQ(lat, 40.0) << rows[0] << "->" << rows[1];
        EXPECT_EQ(lon, -75.0) << rows[0] << "->" << rows[1];
    }
}

}  // namespace
