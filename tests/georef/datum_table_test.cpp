/*
 * Checks the datum and ellipsoid tables and the exact lookup of a datum by name. Row numbers are
 * written out as literals, so inserting or reordering rows fails here. A datum row holds an index
 * into the ellipsoid table, and the last test follows that index from the WGS 84 row to compare
 * the ellipsoid with the projection's constants. The tests only read the tables and can run in any
 * order.
 */
#include "georef/datum_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "georef/wgs84.h"

namespace {

// Case and inner blanks count: "Astro Beacon  E" finds row 8 although the stored name ends in a
// blank, but with a single blank before the E it gives -1.
TEST(FindDatumIndex, MatchesWholeNamesExactlyButForTrailingBlanks) {
    struct Case {
        const char* name;
        int row;
    };
    const Case cases[] = {
        {"WGS 84", 100},
        {"WGS84", -1},
        {"wgs 84", -1},
        // Trailing blanks do not count, on either side.
        {"WGS 84 ", 100},
        {"WGS 84   ", 100},
        {"WGS 8", -1},
        {"NAD27 CONUS", 61},
        {"European 1950", 28},
        {"NAD83", 66},
        {"Adindan", 0},
        {"Zanderij", 101},
        {"Astro Beacon  E ", 8},
        {"Astro Beacon  E", 8},
        {"Astro Beacon E", -1},
        {"Astro Beacon E ", -1},
        {" WGS 84", -1},  // leading blanks still count
        {"WGS 72", 99},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindDatumIndex(c.name), c.row) << '"' << (c.name ? c.name : "(null)") << '"';
    }
}

TEST(DatumTable, EveryRowIsFilledAndFoundUnderItsOwnName) {
    for (int i = 0; i < kDatumCount; ++i) {
        // An assertion rather than an expectation: it ends the test before a null name reaches the
        // lookup below.
        ASSERT_NE(kDatumTable[i].name, nullptr) << i;
        EXPECT_GE(kDatumTable[i].ellipsoid, 0) << i;
        // The ellipsoid is used as an index into kEllipsoidTable, so it must stay below that
        // table's count.
        EXPECT_LT(kDatumTable[i].ellipsoid, kEllipsoidCount) << i;
        // Also proves the names are unique.
        EXPECT_EQ(FindDatumIndex(kDatumTable[i].name), i) << kDatumTable[i].name;
    }
    for (int i = 0; i < kEllipsoidCount; ++i) {
        ASSERT_NE(kEllipsoidTable[i].name, nullptr) << i;
        // Loose bounds in metres that catch a wrong digit or unit; the sampled axes run from
        // 6377301.243 to 6378388.
        EXPECT_GT(kEllipsoidTable[i].a, 6377000.0) << i;
        EXPECT_LT(kEllipsoidTable[i].a, 6378400.0) << i;
        // The field holds the inverse flattening, near 298. The flattening itself, about 0.0034,
        // would fail here.
        EXPECT_GT(kEllipsoidTable[i].inv_f, 290.0) << i;
        EXPECT_LT(kEllipsoidTable[i].inv_f, 301.0) << i;
    }
    // Counted from the arrays themselves, which fixes the last rows at 101 and 22.
    EXPECT_EQ(sizeof(kDatumTable) / sizeof(kDatumTable[0]), 102u);
    EXPECT_EQ(sizeof(kEllipsoidTable) / sizeof(kEllipsoidTable[0]), 23u);
    EXPECT_STREQ(kDatumTable[kWgs84DatumIndex].name, "WGS 84");
}

// The double blanks are part of the stored names. Since FindDatumIndex compares inner blanks
// exactly, closing one up would make the old spelling give -1.
TEST(DatumTable, NamesKeepTheirBlanks) {
    struct Case {
        int row;
        const char* name;
    };
    const Case cases[] = {
        {6, "Ascension Island  58"}, {8, "Astro Beacon  E "},   {10, "Astronomic Stn  52"},
        {11, "Australian Geod  66"}, {12, "Australian Geod  84"}, {32, "Geodetic Datum  49"},
        {40, "ISTS 073 Astro  69"},  {78, "Prov So Amrican  56"}, {79, "Prov So Chilean  63"},
        {90, "South American  69"},  {98, "Wake-Eniwetok  60"},
    };
    int with_double_blank = 0;
    for (int i = 0; i < kDatumCount; ++i) {
        if (std::strstr(kDatumTable[i].name, "  ") != nullptr) ++with_double_blank;
        const std::string name = kDatumTable[i].name;
        const bool trailing_blank = !name.empty() && name.back() == ' ';
        // Compares in both directions: row 8 must end in a blank and no other row may.
        EXPECT_EQ(trailing_blank, i == 8) << '"' << name << '"';
        EXPECT_NE(name.front(), ' ') << '"' << name << '"';
    }
    // The cases list 11 rows, each with a double blank, so this count leaves no room for another.
    EXPECT_EQ(with_double_blank, 11);
    for (const auto& c : cases) {
        EXPECT_STREQ(kDatumTable[c.row].name, c.name) << c.row;
    }
    EXPECT_EQ(std::strlen(kDatumTable[8].name), 16u);
}

TEST(DatumTable, SampleRowsFieldByField) {
    struct Case {
        int row;
        const char* name;
        int ellipsoid;
        double dx, dy, dz;
    };
    // Takes in the first and last rows, 0 and 101, so a row added or lost between them shows as a
    // shift.
    const Case cases[] = {
        {0, "Adindan", 5, -162, -12, 206},
        {8, "Astro Beacon  E ", 14, 145, 75, -272},
        {21, "CH-1903", 3, 674, 15, 405},
        {39, "Ireland 1965", 1, 506, -122, 611},
        {53, "Midway Astro 1961", 14, 912, -58, 1227},
        {61, "NAD27 CONUS", 4, -8, 160, 176},
        {66, "NAD83", 11, 0, 0, 0},
        {75, "Ord Srvy Grt Britn", 0, 375, -111, 431},
        {83, "Reunion", 14, 94, -948, -1262},
        {89, "Schwarzeck", 21, 616, 97, -251},
        {98, "Wake-Eniwetok  60", 13, 101, 52, -39},
        {99, "WGS 72", 19, 0, 0, 5},
        {100, "WGS 84", 20, 0, 0, 0},
        {101, "Zanderij", 14, -265, 120, -358},
    };
    for (const auto& c : cases) {
        const DatumRecord& d = kDatumTable[c.row];
        EXPECT_STREQ(d.name, c.name) << c.row;
        EXPECT_EQ(d.ellipsoid, c.ellipsoid) << c.row;
        // Exact comparison works because both sides are the same decimal literals, with no
        // arithmetic in between.
        EXPECT_EQ(d.dx, c.dx) << c.row;
        EXPECT_EQ(d.dy, c.dy) << c.row;
        EXPECT_EQ(d.dz, c.dz) << c.row;
    }

    struct EllipsoidCase {
        int row;
        const char* name;
        double a, inv_f;
    };
    const EllipsoidCase ellipsoids[] = {
        {0, "Airy 1830", 6377563.396, 299.3249646},
        {4, "Clarke 1866", 6378206.4, 294.9786982},
        {11, "GRS 80", 6378137.0, 298.257222101},
        {14, "International 1924", 6378388.0, 297.0},
        {20, "WGS 84", 6378137.0, 298.257223563},
        {21, "Bessel 1841 (Namibia)", 6377483.865, 299.1528128},
        {22, "Everest (India 1956)", 6377301.243, 300.8017},
    };
    for (const auto& c : ellipsoids) {
        const EllipsoidRecord& e = kEllipsoidTable[c.row];
        EXPECT_STREQ(e.name, c.name) << c.row;
        EXPECT_EQ(e.a, c.a) << c.row;
        EXPECT_EQ(e.inv_f, c.inv_f) << c.row;
    }
}

TEST(DatumTable, Wgs84RowAgreesWithTheProjectionConstants) {
    const EllipsoidRecord& e = kEllipsoidTable[kDatumTable[kWgs84DatumIndex].ellipsoid];
    const double f = 1.0 / e.inv_f;
    EXPECT_EQ(e.a, kWgs84SemiMajorAxis);
    // The squared eccentricity follows from the flattening as 2f - f²: with f = 1/298.257223563 it
    // is about 0.00669438. Doubles of that size lie about 9e-19 apart, so the tolerance allows
    // only some ten steps of rounding.
    EXPECT_NEAR(2.0 * f - f * f, kWgs84EccentricitySquared, 1e-17);
}

}  // namespace
