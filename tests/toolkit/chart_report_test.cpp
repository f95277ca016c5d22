// The header facts `orvik info` adds to the host's attributes, as the
// report shows them from the header library's value: reference points and
// coverage as written, PP, DX/DY and the records of each palette (by tag).
#include "toolkit/chart_report.h"

#include <gtest/gtest.h>

#include "chart/header_parser.h"

namespace {

const char kHeader[] =
    "BSB/NA=Test,NU=1,RA=100,80\r\n"
    "KNP/SC=50000,GD=WGS84,PR=MERCATOR,PP=58.5,\r\n"
    "    PI=UNKNOWN,SK=0,DX=12.5,DY=10.25\r\n"
    "REF/1,0,0,59.0,10.5\r\nREF/2,99,79,58.75,11.0 text after\r\n"
    "REF/3,5,5,nan,10\r\n"
    "PLY/1,59.0,10.5\r\nPLY/2,59.0,11.0\r\nPLY/3,58.75,11.0\r\nPLY/4,inf,10.5\r\n"
    "RGB/1,1,2,3\r\nRGB/2,4,5,6\r\nNGT/1,1,1,1\r\nDAY/1,1,2,3\r\n"
    "\x1a";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(ChartReport, ShowsTheHeaderValuesRecords) {
    ChartReport r;
    r.header = ParseHeader(kHeader);
    const std::string text = FormatReportText(r, false);
    // The values stand in one column, after the longest label in English.
    for (const char* line : {"Projection parameter: 58.5\n", "DX / DY:              12.5 / 10.25\n",
                             "Palettes:             DAY (1), NGT (1), RGB (2)\n",
                             "Reference point:      2: pixel 99, 79 at 58.750000 11.000000  ",
                             "Coverage:             3: 58.750000 11.000000  "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(Count(text, "Reference point:"), 2u) << text;
    EXPECT_EQ(Count(text, "Coverage:"), 3u) << text;

    const Json j = ReportJson(r, false);
    EXPECT_EQ(j["projection_parameter"], 58.5);
    EXPECT_EQ(j["dx"], 12.5);
    EXPECT_EQ(j["dy"], 10.25);
    ASSERT_EQ(j["reference_points"].size(), 2u);
    EXPECT_EQ(j["reference_points"][1]["number"], 2);
    EXPECT_EQ(j["reference_points"][1]["x"], 99);
    EXPECT_EQ(j["reference_points"][1]["lon"], 11.0);
    ASSERT_EQ(j["coverage"].size(), 3u);
    EXPECT_EQ(j["coverage"][2][0], 58.75);
    // Palettes by tag, whatever their order in the header.
    EXPECT_EQ(WriteJson(j["palettes"]), "{\"DAY\": 1, \"NGT\": 1, \"RGB\": 2}");

    const std::vector<std::pair<double, double>> coverage = CoveragePoints(r.header);
    ASSERT_EQ(coverage.size(), 3u);
    EXPECT_EQ(coverage[1], std::make_pair(59.0, 11.0));
}

TEST(ChartReport, ShowsNoHeaderValueTheHeaderDoesNotGive) {
    ChartReport r;
    r.header = ParseHeader("BSB/NA=X\nKNP/SC=1,PP=inf\n\x1a");
    const std::string text = FormatReportText(r, false);
    for (const char* label : {"Projection parameter:", "DX / DY:", "Palettes:", "Reference point:", "Coverage:  "})
        EXPECT_EQ(text.find(label), std::string::npos) << label << "\n" << text;
    const Json j = ReportJson(r, false);
    EXPECT_FALSE(j.contains("projection_parameter"));
    EXPECT_FALSE(j.contains("dx"));
    EXPECT_FALSE(j.contains("dy"));
    EXPECT_TRUE(j["reference_points"].empty());
    EXPECT_TRUE(j["coverage"].empty());
    EXPECT_EQ(WriteJson(j["palettes"]), "{}");
}

}  // namespace
