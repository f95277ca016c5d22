// Header records and keys: where each value lands and how it is converted.
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/intl.h>

#include "chart/chart_orvik.h"
#include "support/log_recorder.h"

namespace {

using std::string;

// Records go to one chart in list order, so state carries over from line to line. Cases such as
// LaterNameWins rely on that.
void Parse(ChartOrvik& chart, const std::vector<string>& lines) {
    for (const string& line : lines) chart.ParseHeaderRecord(line.c_str());
}

// ---- text attributes -------------------------------------------------------

using TextGetter = wxString (PlugInChartBase::*)();

// `name` becomes the gtest parameter suffix, so it must be unique in the list and hold only
// letters, digits and underscores. `lines` all go to the same chart, and `getter` is then read
// once.
struct TextCase {
    const char* name;
    std::vector<string> lines;
    TextGetter getter;
    wxString expected;
};

class TextAttributes : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextAttributes, StoresTheValue) {
    const TextCase& c = GetParam();
    ChartOrvik chart;
    Parse(chart, c.lines);
    // The getter is a pointer to a member of the base class, applied to the derived chart, so one
    // test body covers every text attribute without a switch.
    EXPECT_EQ((chart.*c.getter)(), c.expected);
}

// Longer than the 73 bytes left after the 7 bytes of "BSB/NA=", so the cut at position 80 sets the
// length and not the end of the line.
const string k100(100, 'N');

// NumberCutAtPosition80 in numbers: 7 bytes of "BSB/NA=", 65 of name and 4 of ",NU=" put the value
// at position 76, so only 76..79, "ABCD", remain. With 80 bytes of name the value would start at
// 91 and is empty. When adding byte escapes, keep the next character from being a hex digit: \x
// takes in every hex digit that follows, so "\xE9A" would not be the byte E9 and an "A".
INSTANTIATE_TEST_SUITE_P(
    Keys, TextAttributes,
    ::testing::Values(
        TextCase{"NameToComma", {"BSB/NA=Harbour Approach,NU=42,RA=640,480"}, &PlugInChartBase::GetName,
                 "Harbour Approach"},
        TextCase{"NumberToComma", {"BSB/NA=Harbour Approach,NU=42 A,RA=640,480"}, &PlugInChartBase::GetID, "42 A"},
        TextCase{"NameToEndOfLine", {"BSB/RA=640,480,NA=Outer Roads"}, &PlugInChartBase::GetName, "Outer Roads"},
        TextCase{"NameNotTrimmed", {"BSB/NA= Bay ,NU=1"}, &PlugInChartBase::GetName, " Bay "},
        // Positions 7..79 of the line: 73 bytes.
        TextCase{"NameCutAtPosition80", {"BSB/NA=" + k100}, &PlugInChartBase::GetName, wxString(string(73, 'N'))},
        TextCase{"NumberCutAtPosition80", {"BSB/NA=" + string(65, 'n') + ",NU=ABCDEFGH"}, &PlugInChartBase::GetID,
                 "ABCD"},
        TextCase{"NumberStartingPast80IsEmpty", {"BSB/NA=" + string(80, 'n') + ",NU=ABCD"}, &PlugInChartBase::GetID,
                 ""},
        TextCase{"NameLatin1", {"BSB/NA=Caf\xE9 Bay"}, &PlugInChartBase::GetName, wxString(L"Caf\u00E9 Bay")},
        TextCase{"LaterNameWins", {"BSB/NA=First", "BSB/NA=Second,NA=Third"}, &PlugInChartBase::GetName, "Third"},
        TextCase{"DepthUnitsKeepTrailingBlank", {"KNP/SC=1,UN=FEET ,GD=NAD83"}, &PlugInChartBase::GetDepthUnits,
                 "FEET "},
        TextCase{"DatumTrimmed", {"KNP/SC=1,GD=NAD83 ,UN=FEET"}, &PlugInChartBase::GetDatumString, "NAD83"},
        TextCase{"DatumToEndOfLine", {"KNP/GD=EUROPEAN 1950"}, &PlugInChartBase::GetDatumString, "EUROPEAN 1950"},
        TextCase{"DatumDefault", {"KNP/SC=1,UN=FEET"}, &PlugInChartBase::GetDatumString, "WGS84"},
        TextCase{"SoundingsDatumTrimmed", {"KNP/SD=MEAN LOWER LOW WATER  ,UN=FEET"},
                 &PlugInChartBase::GetSoundingsDatum, "MEAN LOWER LOW WATER"},
        TextCase{"DatumLatin1", {"KNP/GD=R\xE9seau"}, &PlugInChartBase::GetDatumString, wxString(L"R\u00E9seau")},
        TextCase{"ContinuedKnpLine", {"KNP/SC=80000,GD=NAD83,PR=MERCATOR,UN=METERS"},
                 &PlugInChartBase::GetDepthUnits, "METERS"},
        TextCase{"EditionNotTrimmed", {"CED/SE=12 ,RE=01"}, &PlugInChartBase::GetSE, "12 "},
        // Values are ISO-8859-1 even on a line that is tokenised as UTF-8.
        TextCase{"EditionValueLatin1", {"CED/SE=\xC3\xA9"}, &PlugInChartBase::GetSE, wxString(L"\u00C3\u00A9")},
        // Multi-byte UTF-8 text before a key does not move the value after it.
        TextCase{"CedDateAfterUtf8Text", {"CED/SE=\xC3\xA9X,ED=2020-03-04"}, &PlugInChartBase::GetPubDate, "2020"},
        TextCase{"CedEditionAfterUtf8Text", {"CED/RE=\xC3\xA9,SE=5,ED=2020-03-04"}, &PlugInChartBase::GetSE, "5"},
        TextCase{"CedEditionAfterTwoUtf8Characters", {"CED/RE=\xE2\x82\xAC\xC3\xA9,SE=5"},
                 &PlugInChartBase::GetSE, "5"},
        // A CED line that is not valid UTF-8 keeps its keys and values.
        TextCase{"CedNotUtf8KeepsDate", {"CED/SE=\xE9X,ED=2020-03-04"}, &PlugInChartBase::GetPubDate, "2020"},
        TextCase{"CedNotUtf8KeepsEdition", {"CED/SE=\xE9X,ED=2020-03-04"}, &PlugInChartBase::GetSE,
                 wxString(L"\u00E9X")},
        // The ED text is UTF-8, and ISO-8859-1 where it is not valid UTF-8.
        TextCase{"PubDateTextUtf8", {"CED/ED=\xC3\xA9t\xC3\xA9"}, &PlugInChartBase::GetPubDate,
                 wxString(L"\u00E9t\u00E9")},
        TextCase{"PubDateTextNotUtf8", {"CED/ED=\xE9t\xE9"}, &PlugInChartBase::GetPubDate,
                 wxString(L"\u00E9t\u00E9")},
        TextCase{"PubDateTwoDigitYear", {"CED/SE=1,ED=03/15/99"}, &PlugInChartBase::GetPubDate, "1999"},
        TextCase{"PubDateFourDigitYear", {"CED/ED=03/15/2021,SE=4"}, &PlugInChartBase::GetPubDate, "2021"},
        // A comma does not end the date text; the parser ignores the rest.
        TextCase{"PubDateLeadingBlanksAndComma", {"CED/ED=  03/15/2021,SE=4"}, &PlugInChartBase::GetPubDate,
                 "2021"},
        TextCase{"PubDateNoDate", {"CED/ED=sometime,SE=4"}, &PlugInChartBase::GetPubDate, "sometime,SE=4"},
        TextCase{"PubDateNoDateStopsAtBlank", {"CED/ED=not a date"}, &PlugInChartBase::GetPubDate, "not"},
        TextCase{"TagIsCaseSensitive", {"bsb/NA=lower"}, &PlugInChartBase::GetName, ""},
        TextCase{"KeyIsCaseSensitive", {"BSB/na=lower"}, &PlugInChartBase::GetName, ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return string(info.param.name); });

// ---- edition date ----------------------------------------------------------

TEST(EditionDate, TwoDigitYearBecomesNineteenHundreds) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("CED/SE=1,ED=03/15/99");
    const wxDateTime date = chart.GetEditionDate();
    // An ASSERT, because the field getters below need a valid date and must not run on an invalid
    // one.
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.GetYear(), 1999);
    EXPECT_EQ(date.GetMonth(), wxDateTime::Mar);
    EXPECT_EQ(date.GetDay(), 15);
}

TEST(EditionDate, DateAfterUtf8TextIsRead) {
    ChartOrvik chart;
    // The first value holds two bytes that form one UTF-8 character. The date starts at byte 14
    // but at character 13, so a character position used as a byte offset would begin the date text
    // one byte early, at "=".
    chart.ParseHeaderRecord("CED/SE=\xC3\xA9X,ED=2020-03-04");
    EXPECT_EQ(chart.GetEditionDate(), wxDateTime(4, wxDateTime::Mar, 2020));
    EXPECT_EQ(chart.GetSE(), wxString(L"\u00C3\u00A9X"));  // the value itself stays ISO-8859-1
}

TEST(EditionDate, TextThatIsNoDateGivesFirstJanuary2000LocalTime) {
    ChartOrvik chart;
    // A real date is stored first, so the check below proves that unreadable text overwrites it
    // with the fallback and does not merely leave a fresh chart's state alone.
    chart.ParseHeaderRecord("CED/ED=03/15/2021");
    chart.ParseHeaderRecord("CED/ED=unknown");
    EXPECT_EQ(chart.GetEditionDate(), wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0));
    EXPECT_EQ(chart.GetPubDate(), "unknown");
}

// ---- numeric keys ----------------------------------------------------------

TEST(SizeKey, ReadsWidthAndHeight) {
    struct Case {
        const char* line;
        int x, y;
    };
    // Each number ends at the first character that does not fit, so "12abc" is 12, and a value
    // outside int is clamped to INT_MAX or INT_MIN. An empty width loses the height as well:
    // "RA=,480" gives 0 and 0. A missing height alone leaves the width in place.
    const Case cases[] = {
        {"BSB/NA=A,NU=1,RA=640,480,DU=254", 640, 480},
        {"BSB/RA= 640, 480", 640, 480},
        {"BSB/RA=12abc,34", 12, 34},
        {"BSB/RA=-5,+7", -5, 7},
        {"BSB/RA=640", 640, 0},
        {"BSB/RA=,480", 0, 0},
        {"BSB/RA=99999999999,5", INT_MAX, 5},
        {"BSB/RA=-99999999999,5", INT_MIN, 5},
        // DU consumes the token after it, so that "RA" is no key here.
        {"BSB/RA=10,20,DU=RA,5,6", 10, 20},
    };
    for (const Case& c : cases) {
        // A fresh chart for each line, since a size left over from the case before could hide a
        // key that was not read.
        ChartOrvik chart;
        chart.ParseHeaderRecord(c.line);
        EXPECT_EQ(chart.GetSize_X(), c.x) << c.line;
        EXPECT_EQ(chart.GetSize_Y(), c.y) << c.line;
    }
}

TEST(ScaleKey, ReadsIntegerAndReplacesZero) {
    struct Case {
        const char* line;
        int scale;
    };
    // Two different fallbacks: without SC the scale stays at 10000, while an SC that reads as 0,
    // including text that is no number, becomes 100000000. In the last case the datum value "SC"
    // is itself taken as the key, so "X" is read as a scale, gives 0, and replaces the 5 stored
    // earlier.
    const Case cases[] = {
        {"KNP/SC=25000,GD=WGS84", 25000},
        {"KNP/SC=0,GD=WGS84", 100000000},
        {"KNP/SC=none", 100000000},
        {"KNP/GD=WGS84", 10000},
        {"KNP/SC=100,SC=200", 200},
        {"KNP/SC=99999999999", INT_MAX},
        // A value token that equals a key is that key: SC= is read at "X".
        {"KNP/SC=5,GD=SC,X", 100000000},
    };
    for (const Case& c : cases) {
        ChartOrvik chart;
        chart.ParseHeaderRecord(c.line);
        EXPECT_EQ(chart.GetNativeScale(), c.scale) << c.line;
    }
}

TEST(SkewKey, ReadsSinglePrecisionAndGivesZeroForNoNumber) {
    struct Case {
        const char* line;
        float skew;
    };
    // The accepted form is a finite decimal number with optional text after it: "12.75deg" is
    // 12.75 and "3.5nan" is 3.5. Words such as "nan", hexadecimal, and 1e39, which is beyond the
    // largest float of about 3.4e38, all give 0.
    const Case cases[] = {
        {"KNP/SK=2.5,GD=X", 2.5f},
        {"KNP/SK= -0.1", -0.1f},
        {"KNP/SK=12.75deg", 12.75f},
        {"KNP/SK=abc", 0.0f},
        {"KNP/SK=", 0.0f},
        {"KNP/SK=nan", 0.0f},
        {"KNP/SK=-inf", 0.0f},
        {"KNP/SK=INFINITY", 0.0f},
        {"KNP/SK=0x10", 0.0f},
        {"KNP/SK=1e39", 0.0f},
        {"KNP/SK=3.5nan", 3.5f},
    };
    for (const Case& c : cases) {
        ChartOrvik chart;
        // Presets a skew other than zero, so the cases that expect 0 show that the key writes 0
        // and does not just skip the store.
        chart.ParseHeaderRecord("KNP/SK=33");
        chart.ParseHeaderRecord(c.line);
        // The expected float is widened to double because the skew is read in single precision. A
        // plain double -0.1 would not equal the widened -0.1f.
        EXPECT_EQ(chart.GetChartSkew(), static_cast<double>(c.skew)) << c.line;
    }
}

TEST(ProjectionParameterKey, StoredOnlyWhenTheWholeTextIsANumber) {
    struct Case {
        const char* line;
        double value;
    };
    // Stricter than SK: text after the number rejects the whole value, so "45x" stores nothing,
    // though a trailing blank is allowed. 0.1 is a deliberate choice of value, as its float and
    // double forms differ and a detour through float would fail the comparison.
    const Case cases[] = {
        {"KNP/PP=45.0,PR=MERCATOR", 45.0},
        {"KNP/PP=-12.125 ,PR=MERCATOR", -12.125},
        {"KNP/PR=MERCATOR,PP=0.1", 0.1},  // double precision, not single
        {"KNP/PP=45x", 7.0},
        {"KNP/PP=45 x", 7.0},
        {"KNP/PP=,SC=1", 7.0},
        {"KNP/PP=UNKNOWN", 7.0},
        {"KNP/PP=1e999", 7.0},
        {"KNP/PP=-infinity", 7.0},
        {"KNP/PP=0x1p3", 7.0},
    };
    for (const Case& c : cases) {
        ChartOrvik chart;
        // 7.0 marks "not written". A rejected text must leave it in place, and none of the
        // accepted cases uses that value.
        chart.Georef().Records().projection_parameter = 7.0;
        chart.ParseHeaderRecord(c.line);
        EXPECT_EQ(chart.Georef().Records().projection_parameter, c.value) << c.line;
    }
}

// ---- projection ------------------------------------------------------------

struct ProjectionCase {
    // `projection` is the number the chart reports: in the cases below 1 goes with Mercator, 2
    // with transverse Mercator and UTM, 3 with polyconic. `message` tells whether the line must
    // log exactly one message; if false, it must log none.
    const char* line;
    int projection;
    bool message;
};

class ProjectionKey : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionKey, MatchesPatternsInOrder) {
    const ProjectionCase& c = GetParam();
    // Set up before parsing, so that the message logged during ParseHeaderRecord is recorded.
    LogRecorder log;
    ChartOrvik chart;
    chart.ParseHeaderRecord(c.line);
    EXPECT_EQ(chart.GetChartProjection(), c.projection);
    if (c.message) {
        // Stops the test when the count is wrong, since the next check indexes the first message.
        ASSERT_EQ(log.messages.size(), 1u);
        // Without Init the chart has no path yet.
        EXPECT_EQ(log.messages[0], "   Chart projection is UNKNOWN, assuming Mercator: ");
    } else {
        EXPECT_TRUE(log.messages.empty());
    }
}

// The order of the patterns shows where a text fits more than one. "TRANSVERSE MERCATOR" also
// contains "MERCATOR" yet gives 2, and "POLYCONIC,GD=UTM ZONE 32" gives 2 because the UTM in the
// datum is found ahead of POLYCONIC. The cases have no name generator and are reported by index,
// so inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ProjectionKey,
    ::testing::Values(ProjectionCase{"KNP/SC=1,PR=MERCATOR,GD=WGS84", 1, false},
                      ProjectionCase{"KNP/PR=TRANSVERSE MERCATOR", 2, false},
                      ProjectionCase{"KNP/PR=transverse mercator", 2, false},
                      ProjectionCase{"KNP/PR=UTM", 2, false},
                      ProjectionCase{"KNP/PR=POLYCONIC", 3, false},
                      ProjectionCase{"KNP/PR=Polyconic Projection", 3, false},
                      // The text runs to the end of the line, past commas.
                      ProjectionCase{"KNP/PR=POLYCONIC,GD=UTM ZONE 32", 2, false},
                      ProjectionCase{"KNP/PR=LAMBERT,GD=WGS84", 1, true},
                      ProjectionCase{"KNP/PR=", 1, true}));

TEST(ProjectionKey, UnknownProjectionKeepsAnEarlierValue) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("KNP/PR=POLYCONIC");
    // Created after the first record, so the single message counted below belongs to the unknown
    // projection. That record logs but leaves the 3 in place; only a chart with no earlier
    // projection ends up at 1.
    LogRecorder log;
    chart.ParseHeaderRecord("KNP/PR=LAMBERT CONFORMAL CONIC");
    EXPECT_EQ(chart.GetChartProjection(), 3);
    EXPECT_EQ(log.messages.size(), 1u);
}

// ---- positional records ----------------------------------------------------

TEST(ReferenceRecord, AppendsPointsInFileOrder) {
    ChartOrvik chart;
    // The first field is the record's own number and does not decide the place in the table: REF/2
    // comes first and so lands at index 0. Blanks before a number are accepted.
    Parse(chart, {"REF/2,639,0,54.5,10.25", "REF/1, 100, 200, -33.75, -70.5", "REF/9,5"});
    ASSERT_EQ(static_cast<int>(chart.ReferencePoints().size()), 3);
    // Points into the chart's own table, so it holds only while no further REF record is parsed;
    // an append may move the table.
    const ReferencePoint* p = chart.ReferencePoints().data();
    EXPECT_EQ(p[0].x, 639.0f);
    EXPECT_EQ(p[0].y, 0.0f);
    EXPECT_EQ(p[0].lat, 54.5f);
    EXPECT_EQ(p[0].lon, 10.25f);
    EXPECT_EQ(p[1].x, 100.0f);
    EXPECT_EQ(p[1].y, 200.0f);
    EXPECT_EQ(p[1].lat, -33.75f);
    EXPECT_EQ(p[1].lon, -70.5f);
    // A short record is still appended; a pixel it lacks is 0, a position
    // it lacks no number (the open refuses it).
    EXPECT_EQ(p[2].x, 5.0f);
    EXPECT_EQ(p[2].y, 0.0f);
    EXPECT_TRUE(std::isnan(p[2].lat));
    EXPECT_TRUE(std::isnan(p[2].lon));
}

TEST(ReferenceRecord, ManyRecordsMoveTheTableOnlyLogarithmicallyOften) {
    // Growing one entry a record copies the whole table every time, which
    // makes a header of many records quadratic; each move shows as a new
    // address.
    constexpr int kRecords = 5000;
    ChartOrvik chart;
    int moves = 0;
    // Starts at null, so the first allocation is counted as a move as well.
    const ReferencePoint* last = nullptr;
    for (int i = 0; i < kRecords; i++) {
        chart.ParseHeaderRecord(("REF/" + std::to_string(i) + "," + std::to_string(i) + ",7,1.5,2.5").c_str());
        if (chart.ReferencePoints().data() != last) {
            moves++;
            last = chart.ReferencePoints().data();
        }
    }
    ASSERT_EQ(static_cast<int>(chart.ReferencePoints().size()), kRecords);
    // A table that doubles from one entry reaches 5000 points at a capacity of 8192, after 14
    // allocations, so 20 leaves some room. Growth by one entry could need up to 5000.
    EXPECT_LE(moves, 20);
    // Checks that no move lost or reordered a point. The comparison is exact because a float holds
    // every integer up to 2^24.
    for (int i = 0; i < kRecords; i++) ASSERT_EQ(chart.ReferencePoints()[i].x, static_cast<float>(i)) << i;
    EXPECT_EQ(chart.ReferencePoints()[kRecords - 1].lon, 2.5f);
}

TEST(ReferenceRecord, KeepsSinglePrecisionCoordinates) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("REF/1,0,0,54.123456789,10.987654321");
    ASSERT_EQ(static_cast<int>(chart.ReferencePoints().size()), 1);
    // The text has more digits than a float can hold, so the expected value is a float literal;
    // the double 54.123456789 would not match the stored value.
    EXPECT_EQ(chart.ReferencePoints()[0].lat, 54.123456789f);
    EXPECT_EQ(chart.ReferencePoints()[0].lon, 10.987654321f);
}

// Bit patterns, so that NaN compares equal to NaN.
std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> out;
    for (float v : values) {
        uint32_t b;
        // Copying the bytes is the well-defined way to read a float's bits. The comparison is
        // stricter than ==: it tells -0.0 from 0.0 and accepts only the NaN pattern that quiet_NaN
        // gives.
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    }
    return out;
}

TEST(PolygonRecord, AppendsLatLonPairsIncludingShortRecords) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    ChartOrvik chart;
    Parse(chart, {"PLY/3,54.5,10.0", "PLY/1, -1.25, 179.5", "PLY/2,7", "PLY/4"});
    // The list is flat, latitude then longitude, so point k sits at 2k and 2k + 1. Every record
    // adds two entries even when fields are missing: "PLY/2,7" adds 7 and NaN, "PLY/4" adds NaN
    // twice. Without this, the pairs after a short record would shift.
    const std::vector<float> expected = {54.5f, 10.0f, -1.25f, 179.5f, 7.0f, none, none, none};
    EXPECT_EQ(Bits(chart.PlyPoints()), Bits(expected));
}

// What strtof would also read ("nan", "inf", "infinity", hexadecimal) and
// numbers beyond single precision are no number; text after a decimal
// number is still ignored.
TEST(PositionalRecords, OnlyFiniteDecimalNumbers) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* line;
        std::vector<float> ply;  // lat, lon
    };
    // Reading stops at the first field that is no number, and the fields after it keep their
    // defaults: with "NAN(123),10" the 10 is not used. Text after a number also ends the record,
    // so "54.5nan,10" keeps 54.5 but loses the 10. "00x5" is no hexadecimal prefix and reads as 0
    // followed by ignored text, and 1e-50 is too small for a float and becomes 0, which is still a
    // number.
    const Case cases[] = {
        {"PLY/1,nan,inf", {none, none}},
        {"PLY/1,54.5,inf", {54.5f, none}},
        {"PLY/1,54.5,-Infinity", {54.5f, none}},
        {"PLY/1,NAN(123),10", {none, none}},
        {"PLY/1,0x1p4,10", {none, none}},
        {"PLY/1, -0X10,10", {none, none}},
        {"PLY/1,54.5,1e39", {54.5f, none}},
        {"PLY/1,54.5,-1e39", {54.5f, none}},
        {"PLY/0x1,54.5,10", {none, none}},  // the index field too
        {"PLY/1,54.5,10.25infinity", {54.5f, 10.25f}},
        {"PLY/1,54.5nan,10", {54.5f, none}},  // the comma must follow the number
        {"PLY/1,.5,-.25", {0.5f, -0.25f}},
        {"PLY/1,5.,1e-50", {5.0f, 0.0f}},
        {"PLY/1,1e38,00x5", {1e38f, 0.0f}},
    };
    for (const Case& c : cases) {
        ChartOrvik chart;
        chart.ParseHeaderRecord(c.line);
        EXPECT_EQ(Bits(chart.PlyPoints()), Bits(c.ply)) << c.line;
    }
}

TEST(PositionalRecords, NoNumberLeavesTheDefaultOfEachRecord) {
    ChartOrvik chart;
    // The default differs by record: a missing REF position is NaN, whereas DTM and CPH fall back
    // to 0. In the REF line the bad latitude also costs the valid longitude 5, while the pixel
    // values before it are kept.
    Parse(chart, {"REF/1,10,20,inf,5", "DTM/inf,-inf", "CPH/nan"});
    ASSERT_EQ(static_cast<int>(chart.ReferencePoints().size()), 1);
    EXPECT_EQ(chart.ReferencePoints()[0].x, 10.0f);
    EXPECT_TRUE(std::isnan(chart.ReferencePoints()[0].lat));
    EXPECT_TRUE(std::isnan(chart.ReferencePoints()[0].lon));
    EXPECT_EQ(chart.Georef().Records().dtm_lat, 0.0);
    EXPECT_EQ(chart.Georef().Records().dtm_lon, 0.0);
    EXPECT_EQ(chart.Georef().Records().cph, 0.0);
    chart.ParseHeaderRecord("DTM/1.5,0x10");
    EXPECT_EQ(chart.Georef().Records().dtm_lat, 1.5);
    EXPECT_EQ(chart.Georef().Records().dtm_lon, 0.0);
}

TEST(DatumShiftRecord, StoresSinglePrecisionSecondsAndZeroForMissing) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("DTM/3.6,-7.2");
    EXPECT_EQ(chart.Georef().Records().dtm_lat, static_cast<double>(3.6f));
    EXPECT_EQ(chart.Georef().Records().dtm_lon, static_cast<double>(-7.2f));
    // The second record lacks its longitude on purpose. The stored -7.2 must turn into 0, so a
    // short DTM record replaces both values and does not keep the old one.
    chart.ParseHeaderRecord("DTM/1.5");
    EXPECT_EQ(chart.Georef().Records().dtm_lat, 1.5);
    EXPECT_EQ(chart.Georef().Records().dtm_lon, 0.0);
}

TEST(CphRecord, StoresSinglePrecisionValue) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("CPH/0.1");
    EXPECT_EQ(chart.Georef().Records().cph, static_cast<double>(0.1f));
    // An empty record resets the value stored above to 0.
    chart.ParseHeaderRecord("CPH/");
    EXPECT_EQ(chart.Georef().Records().cph, 0.0);
}

// ---- region record ---------------------------------------------------------

TEST(RegionRecord, OnlyTypeThreeCountsAndTheLastWins) {
    struct Case {
        std::vector<string> lines;
        int offset, length;
    };
    // The fields are type, offset and length; a fourth is ignored. Numbers are read loosely, so
    // "3x" and "03 " count as type 3, "12x" is 12 and "abc" is 0. As empty tokens are skipped,
    // "3,,,77,88" still gives offset 77 and length 88. Other types, before or after, leave the
    // stored region alone.
    const Case cases[] = {
        {{"ECR/3,1000,200,0"}, 1000, 200},
        {{"ECR/2,1000,200,0"}, 0, 0},
        {{"ECR/3,1000,200,0", "ECR/1,5,6,7", "ECR/3,3000,400,1", "ECR/4,9,9,9"}, 3000, 400},
        {{"ECR/3,1000"}, 1000, 0},
        {{"ECR/3,abc,12x"}, 0, 12},
        {{"ECR/3,,,77,88"}, 77, 88},  // empty tokens are skipped
        {{"ECR/03 ,  1000 , 200"}, 1000, 200},
        {{"ECR/3x,1,2"}, 1, 2},
    };
    for (const Case& c : cases) {
        ChartOrvik chart;
        Parse(chart, c.lines);
        EXPECT_EQ(chart.Region3Offset(), c.offset) << c.lines.back();
        EXPECT_EQ(chart.Region3Length(), c.length) << c.lines.back();
    }
}

// ---- polynomial records ----------------------------------------------------

struct PolynomialCase {
    // `line` is the record without its tag, because the test puts each of the four tags in front
    // of it in turn.
    const char* name;
    string line;
    int order;
    std::vector<double> coefficients;  // the stored ones; the count is their number
};

class PolynomialRecord : public ::testing::TestWithParam<PolynomialCase> {};

// Pointers to members let one test body check all four records. `coefficients` points to a whole
// array of 12, so a change of that array's size in GeorefRecords must be made here too.
struct PolynomialTarget {
    const char* tag;
    int GeorefRecords::*order;
    int GeorefRecords::*count;
    double (GeorefRecords::*coefficients)[12];
};

const PolynomialTarget kTargets[] = {
    {"WPX", &GeorefRecords::wpx_order, &GeorefRecords::wpx_count, &GeorefRecords::wpx},
    {"WPY", &GeorefRecords::wpy_order, &GeorefRecords::wpy_count, &GeorefRecords::wpy},
    {"PWX", &GeorefRecords::pwx_order, &GeorefRecords::pwx_count, &GeorefRecords::pwx},
    {"PWY", &GeorefRecords::pwy_order, &GeorefRecords::pwy_count, &GeorefRecords::pwy},
};

TEST_P(PolynomialRecord, StoresOrderAndCoefficientsInItsOwnMembers) {
    const PolynomialCase& c = GetParam();
    for (const PolynomialTarget& target : kTargets) {
        // A new chart for each tag, otherwise the check on the other three records would see
        // values from the previous round.
        ChartOrvik chart;
        chart.ParseHeaderRecord((string(target.tag) + "/" + c.line).c_str());
        const GeorefRecords& records = chart.Georef().Records();
        EXPECT_EQ(records.*target.order, c.order) << target.tag;
        ASSERT_EQ(records.*target.count, static_cast<int>(c.coefficients.size())) << target.tag;
        // Goes through all 12 slots and not just the stored ones, so a coefficient written past
        // the count shows up as a value other than 0.
        for (size_t i = 0; i < 12; i++) {
            const double expected = i < c.coefficients.size() ? c.coefficients[i] : 0.0;
            EXPECT_EQ((records.*target.coefficients)[i], expected) << target.tag << " coefficient " << i;
        }
        // The other three records' members are untouched.
        for (const PolynomialTarget& other : kTargets) {
            // Compares addresses, which works because both loops take the table's elements by
            // reference; with copies this would never match.
            if (&other == &target) continue;
            EXPECT_EQ(records.*other.count, 0) << target.tag << " wrote " << other.tag;
            EXPECT_EQ(records.*other.order, 0) << target.tag << " wrote " << other.tag;
        }
    }
}

// The first value is the order. If it is not a whole integer, as in "2x" or "2.0", the leading
// integer is still stored but no coefficient is. After that, tokens that are not entirely a finite
// decimal number are skipped and use up no slot: in "1,a,1,b,2,..." the limit of 12 counts stored
// numbers, so 1 to 12 are kept and 13 is dropped. Even a trailing blank, as in "2.5 ", makes a
// token skipped.
INSTANTIATE_TEST_SUITE_P(
    Records, PolynomialRecord,
    ::testing::Values(
        PolynomialCase{"Typical", "2,1.5,-2.25e-3,3", 2, {1.5, -2.25e-3, 3.0}},
        PolynomialCase{"FourteenGiveTwelve", "3,1,2,3,4,5,6,7,8,9,10,11,12,13,14", 3,
                       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        PolynomialCase{"FirstValueNotWholeInteger", "2x,1,2,3", 2, {}},
        PolynomialCase{"FirstValueDecimal", "2.0,1,2,3", 2, {}},
        PolynomialCase{"OrderOnly", "3", 3, {}},
        PolynomialCase{"TrailingBlankTokenSkipped", "2,1.5,2.5 ,3.5", 2, {1.5, 3.5}},
        PolynomialCase{"NonNumbersSkippedBeforeTwelve",
                       "1,a,1,b,2,3,4,5,6,7,8,9,10,11,12,13", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        PolynomialCase{"EmptyTokensSkipped", "2,,0.25,,", 2, {0.25}},
        PolynomialCase{"Utf8TokenSkipped", "2,1.0,\xC3\xA9,2.0", 2, {1.0, 2.0}},
        PolynomialCase{"NonFiniteTokensSkipped", "2,nan,inf,-Infinity,0x1A,1e999,-1e999,4.5", 2, {4.5}},
        PolynomialCase{"DoublePrecision", "1,0.1,123456.789012345", 1, {0.1, 123456.789012345}}),
    [](const ::testing::TestParamInfo<PolynomialCase>& info) { return string(info.param.name); });

TEST(PolynomialRecordRepeat, LaterRecordRestartsAtIndexZero) {
    ChartOrvik chart;
    chart.ParseHeaderRecord("PWX/2,1,2,3,4");
    // Has fewer coefficients than the record before it, so the count must drop from 4 to 1. Slots
    // past the count are not checked here, and a reader should go by the count.
    chart.ParseHeaderRecord("PWX/3,9");
    EXPECT_EQ(chart.Georef().Records().pwx_order, 3);
    EXPECT_EQ(chart.Georef().Records().pwx_count, 1);
    EXPECT_EQ(chart.Georef().Records().pwx[0], 9.0);
}

// ---- unknown records -------------------------------------------------------

TEST(UnknownRecords, ChangeNothing) {
    ChartOrvik chart;
    // Some lines hold text that would be a key under a known tag, such as RA=5,5, to show that the
    // tag decides. The last three are shorter than a tag and must be accepted without effect.
    Parse(chart, {"VER/3.0", "OST/1", "XYZ/RA=5,5", "!Comment NA=x", "", "B", "BS"});
    EXPECT_EQ(chart.GetSize_X(), 0);
    EXPECT_EQ(chart.GetName(), "");
    EXPECT_EQ(static_cast<int>(chart.ReferencePoints().size()), 0);
    EXPECT_TRUE(chart.PlyPoints().empty());
    for (int slot = 0; slot < kPaletteSlotCount; slot++) EXPECT_EQ(chart.Palettes().Slot(slot), nullptr);
}

// ---- "." decimals under a decimal-comma locale -----------------------------

TEST(DecimalPoint, NumbersParseWithDotUnderGermanLocale) {
    // Held by pointer so that it can be destroyed at a chosen point. Destroying a wxLocale
    // restores the previous locale, which later tests in the same process depend on.
    std::unique_ptr<wxLocale> locale(new wxLocale());
    {
        // Silences the message wxWidgets logs when the locale is not installed; that is a reason
        // to skip, not an error. Logging resumes at the end of the block.
        wxLogNull quiet;
        if (!locale->Init(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT)) {
            locale.reset();
            GTEST_SKIP() << "German locale not available";
        }
    }
    // Init can succeed without the C library using a comma. The checks below would then pass
    // without proving anything, so the test is skipped.
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        locale.reset();
        GTEST_SKIP() << "locale did not switch the decimal point";
    }
    {
        ChartOrvik chart;
        // One record of each kind that reads decimals. A parser that followed the locale would
        // stop at the dot, reading "2.5" as 2 and "54.25" as 54.
        Parse(chart, {"KNP/SK=2.5,PP=45.5,PR=MERCATOR", "REF/1,10,20,54.25,10.75", "PLY/1,54.5,-10.125",
                      "DTM/3.5,-7.25", "CPH/0.5", "WPX/2,1.5,-0.25e-2,3.75"});
        EXPECT_EQ(chart.GetChartSkew(), 2.5);
        EXPECT_EQ(chart.Georef().Records().projection_parameter, 45.5);
        ASSERT_EQ(static_cast<int>(chart.ReferencePoints().size()), 1);
        EXPECT_EQ(chart.ReferencePoints()[0].lat, 54.25f);
        EXPECT_EQ(chart.ReferencePoints()[0].lon, 10.75f);
        EXPECT_EQ(chart.PlyPoints(), (std::vector<float>{54.5f, -10.125f}));
        EXPECT_EQ(chart.Georef().Records().dtm_lat, 3.5);
        EXPECT_EQ(chart.Georef().Records().dtm_lon, -7.25);
        EXPECT_EQ(chart.Georef().Records().cph, 0.5);
        ASSERT_EQ(chart.Georef().Records().wpx_count, 3);
        EXPECT_EQ(chart.Georef().Records().wpx[0], 1.5);
        EXPECT_EQ(chart.Georef().Records().wpx[1], -0.25e-2);
        EXPECT_EQ(chart.Georef().Records().wpx[2], 3.75);
    }
    // The inner block has ended, so the chart is gone before the locale is restored. If an ASSERT
    // above returns early, the unique_ptr still restores it.
    locale.reset();
}

}  // namespace
