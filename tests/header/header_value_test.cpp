// The parsed header as one value: what a report of the header reads from it
// (reference and coverage records as written, DX and DY, the records of
// each palette) and, through a line-counting source, every logical line
// with its physical line number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_header.h"
#include "chart/header_bytes.h"
#include "chart/header_line_count.h"
#include "chart/header_parser.h"
#include "support/log_recorder.h"

namespace {

const std::string kHeader =
    "BSB/NA=Test,NU=1,RA=100,80\r\n"
    "KNP/SC=50000,GD=WGS84,PR=MERCATOR,PP=58.5,\r\n"
    "    PI=UNKNOWN,SK=0,DX=12.5,DY=10.25\r\n"  // a continuation line
    "REF/1,0,0,59.0,10.5\r\nREF/2,99,79,58.75,11.0 text after\r\n"
    "REF/3,5,5,nan,10\r\n"                      // not a number: left out of the records
    "PLY/1,59.0,10.5\r\nPLY/2,59.0,11.0\r\nPLY/3,58.75,11.0\r\nPLY/4,inf,10.5\r\n"
    "RGB/1,1,2,3\r\nRGB/2,4,5,6\r\nDAY/1,1,2,3\r\nNGT/1,1,1,1\r\n"
    "\x1aREF/9,1,1,1,1\r\n";                    // after the terminator: raster

TEST(HeaderValue, HoldsWhatAReportOfTheHeaderReads) {
    LogRecorder quiet;
    const ChartHeader h = ParseHeader(kHeader);
    ASSERT_EQ(h.reference_records.size(), 2u);
    EXPECT_EQ(h.reference_records[1].index, 2);
    EXPECT_DOUBLE_EQ(h.reference_records[1].x, 99);
    EXPECT_DOUBLE_EQ(h.reference_records[1].y, 79);
    EXPECT_DOUBLE_EQ(h.reference_records[1].lat, 58.75);
    EXPECT_DOUBLE_EQ(h.reference_records[1].lon, 11.0);
    // The chart's own points keep every record, the one with no number too.
    EXPECT_EQ(h.ref_points.size(), 3u);
    ASSERT_EQ(h.coverage_records.size(), 3u);
    EXPECT_EQ(h.coverage_records[2].index, 3);
    EXPECT_DOUBLE_EQ(h.coverage_records[2].lat, 58.75);
    EXPECT_DOUBLE_EQ(h.coverage_records[2].lon, 11.0);
    EXPECT_TRUE(h.records.projection_parameter_given);
    EXPECT_EQ(h.records.projection_parameter, 58.5);
    EXPECT_TRUE(h.has_dx);
    EXPECT_TRUE(h.has_dy);
    EXPECT_EQ(h.dx, 12.5);
    EXPECT_EQ(h.dy, 10.25);
    const int expected[kPaletteSlotCount] = {2, 1, 0, 1, 0, 0, 0, 0};  // RGB, DAY, DSK, NGT, ...
    for (int slot = 0; slot < kPaletteSlotCount; slot++)
        EXPECT_EQ(h.palette_records[slot], expected[slot]) << kPaletteTags[slot];
    // Read without a counting source, the value keeps no lines.
    EXPECT_TRUE(h.lines.empty());
}

TEST(HeaderValue, AbsentFieldsStayAbsent) {
    const ChartHeader h = ParseHeader("BSB/NA=X\nKNP/SC=1,PP=inf\n\x1a");
    EXPECT_TRUE(h.reference_records.empty());
    EXPECT_FALSE(h.records.projection_parameter_given);
    EXPECT_FALSE(h.has_dx);
    EXPECT_FALSE(h.has_dy);
    for (int slot = 0; slot < kPaletteSlotCount; slot++) EXPECT_EQ(h.palette_records[slot], 0);
}

TEST(HeaderValue, NumberedLinesAsAnEditorShowsThem) {
    // LF, CR LF and a lone CR each end a line; a continuation joins the
    // line it continues, which keeps its own number.
    const std::string text = "VER/3.0\nBSB/NA=A,\r\n    RA=10,10\rKNP/SC=1\r\n\nnot read\x1a";
    HeaderBytes bytes(text);
    LineCountingSource<HeaderBytes> source(bytes);
    HeaderParser parser;
    ReadNumberedHeaderRecords(source, parser);
    const ChartHeader h = parser.TakeHeader();
    ASSERT_EQ(h.lines.size(), 3u);
    EXPECT_EQ(h.lines[0].number, 1);
    EXPECT_EQ(h.lines[0].text, "VER/3.0");
    EXPECT_EQ(h.lines[1].number, 2);
    EXPECT_EQ(h.lines[1].text, "BSB/NA=A,,RA=10,10");
    EXPECT_EQ(h.lines[1].Tag(), "BSB");
    EXPECT_EQ(h.lines[2].number, 4);
    EXPECT_EQ(h.lines[2].text, "KNP/SC=1");
    EXPECT_EQ(h.size_x, 10);
    // The empty line ended the header: the reader stands on line 6.
    EXPECT_EQ(source.Line(), 6);
}

}  // namespace
