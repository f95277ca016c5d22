// The datum of a chart from the name its header gives: the table's own
// spelling, common names and abbreviations, and the header's shift.
#include "georef/datum_aliases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "georef/datum_table.h"

namespace {

// The row numbers are positions in kDatumTable, and -1 means no datum was found. Case, blanks and
// punctuation do not count, so "nad 27" and "ED-50" find rows 61 and 28. The rest of the name must
// still be whole: "NAD" alone and "NAD27 CONUS EXTRA" both give -1, as does a name with no letter
// or digit.
TEST(DatumAliases, NamesChartsWriteFindTheirDatum) {
    const struct {
        const char* name;
        int row;
    } cases[] = {
        {"NAD27 CONUS", 61},          {"NAD27", 61},   {"nad 27", 61},          {"NORTH AMERICAN 1927", 61},
        {"North American Datum of 1927", 61},          {"NAD83", 66},           {"NORTH AMERICAN 1983", 66},
        {"ED50", 28},                 {"EUROPEAN 1950", 28},                    {"European Datum 1950", 28},
        {"ED-50", 28},                {"WGS 84", 100}, {"WGS84", 100},          {"wgs-84", 100},
        {"WGS 1984", 100},            {"WGS72", 99},   {"OSGB36", 75},          {"ORD SRVY GRT BRITN", 75},
        {"AGD66", 11},                {"AUSTRALIAN GEOD 66", 11},               {"SAD69", 90},
        {"TOKYO", 95},                {"ASTRO BEACON E", 8},                    {"CH1903", 21},
        {"Made Up Datum", -1},        {"", -1},        {"...", -1},             {"NAD", -1},
        {"NAD27 CONUS EXTRA", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindDatumByName(c.name), c.row) << '"' << c.name << '"';
}

// An alias leads to a row through its datum name, which FindDatumIndex must find exactly, so a
// misspelt target shows up here as -1.
TEST(DatumAliases, EveryAliasNamesARowAndNoTwoRowsReadTheSame) {
    for (int i = 0; i < kDatumAliasCount; i++)
        EXPECT_GE(FindDatumIndex(kDatumAliases[i].datum), 0) << kDatumAliases[i].datum;
    // Holds each row's name reduced to upper-case letters and digits, "WGS 84" becoming "WGS84".
    // An insert that fails means an earlier row reduces to the same text, and a lookup that
    // ignores blanks and case could not tell the two apart.
    std::set<std::string> folded;
    for (int i = 0; i < kDatumCount; i++) {
        std::string f;
        for (const char* p = kDatumTable[i].name; *p; p++)
            if (std::isalnum(static_cast<unsigned char>(*p))) f += static_cast<char>(std::toupper(*p));
        EXPECT_TRUE(folded.insert(f).second) << kDatumTable[i].name;
        // Each row found through its own folded name is that row.
        EXPECT_EQ(FindDatumByName(f.c_str()), i) << f;
    }
}

TEST(DatumAliases, TheHeadersShiftDecidesWhereTheNameDoesNot) {
    // A row of -1 does not by itself mean an unknown name. "NAD27" with the shift 1.5, -2 is known
    // yet gives no row, while "Local Harbour" is unplaced only when its shift is zero too.
    const struct {
        const char* what;
        const char* name;
        double dtm_lat, dtm_lon;
        int row;
        bool known, unplaced;
    } cases[] = {
        {"the table's own name", "NAD27 CONUS", 0, 0, 61, true, false},
        {"the table's own name, a shift given", "NAD27 CONUS", 1.5, -2, 61, true, false},
        {"an alias, no shift", "NAD27", 0, 0, 61, true, false},
        {"an alias, the maker's shift", "NAD27", 1.5, -2, -1, true, false},
        {"WGS 84 spelt otherwise", "WGS84", 0, 0, -1, true, false},
        {"unknown, the maker's shift", "Local Harbour", 1.5, -2.25, -1, false, false},
        {"unknown, no shift", "Local Harbour", 0, 0, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DatumChoice d = ChooseDatum(c.name, c.dtm_lat, c.dtm_lon);
        EXPECT_EQ(d.row, c.row);
        EXPECT_EQ(d.known, c.known);
        EXPECT_EQ(d.unplaced, c.unplaced);
    }
}

}  // namespace
