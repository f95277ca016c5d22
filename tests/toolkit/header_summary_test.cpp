// The header facts `orvik info` adds to the host's attributes.
#include "toolkit/header_summary.h"

#include <gtest/gtest.h>

namespace {

// Each test hands header text to ParseHeaderSummary and compares what it collects, so entries with
// a non-finite number, bytes past the 0x1A terminator and fields never given must all leave no
// trace in the summary.
TEST(HeaderSummary, ReadsReferencesCoverageParametersAndPalettes) {
    const std::string header =
        "BSB/NA=Test,NU=1,RA=100,80\r\n"
        "KNP/SC=50000,GD=WGS84,PR=MERCATOR,PP=58.5,\r\n"
        "    PI=UNKNOWN,SK=0,DX=12.5,DY=10.25\r\n"  // a continuation line
        "REF/1,0,0,59.0,10.5\r\nREF/2,99,79,58.75,11.0 text after\r\n"
        "REF/3,5,5,nan,10\r\n"                      // not a number: left out
        "PLY/1,59.0,10.5\r\nPLY/2,59.0,11.0\r\nPLY/3,58.75,11.0\r\nPLY/4,inf,10.5\r\n"
        "RGB/1,1,2,3\r\nRGB/2,4,5,6\r\nDAY/1,1,2,3\r\nNGT/1,1,1,1\r\n"
        "\x1aREF/9,1,1,1,1\r\n";                    // after the terminator: raster
    const HeaderSummary s = ParseHeaderSummary(header);
    ASSERT_EQ(s.references.size(), 2u);
    EXPECT_EQ(s.references[1].number, 2);
    EXPECT_DOUBLE_EQ(s.references[1].x, 99);
    EXPECT_DOUBLE_EQ(s.references[1].lon, 11.0);
    // Four PLY entries go in and three come out: the infinite latitude of PLY/4 drops that point
    // alone.
    ASSERT_EQ(s.coverage.size(), 3u);
    EXPECT_DOUBLE_EQ(s.coverage[2].first, 58.75);
    EXPECT_EQ(s.projection_parameter, 58.5);
    EXPECT_EQ(s.dx, 12.5);
    EXPECT_EQ(s.dy, 10.25);
    // Entries are counted by tag, so RGB/1 and RGB/2 give 2. Comparing whole maps also catches a
    // palette that should not be there.
    const std::map<std::string, int> palettes = {{"DAY", 1}, {"NGT", 1}, {"RGB", 2}};
    EXPECT_EQ(s.palettes, palettes);
}

TEST(HeaderSummary, AbsentFieldsStayAbsent) {
    const HeaderSummary s = ParseHeaderSummary("BSB/NA=X\nKNP/SC=1,PP=inf\n");
    EXPECT_TRUE(s.references.empty());
    EXPECT_FALSE(s.projection_parameter);
    EXPECT_FALSE(s.dx);
    EXPECT_TRUE(s.palettes.empty());
}

}  // namespace
