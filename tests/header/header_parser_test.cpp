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

#include "chart/header_parser.h"
#include "support/log_recorder.h"

namespace {

using std::string;

// The lines go to one parser in order, so a later record can overwrite or add to what an earlier
// one stored. Each string has to be one complete record without its line break; joining
// continuation lines is left to ParseHeader.
void Parse(HeaderParser& parser, const std::vector<string>& lines) {
    for (const string& line : lines) parser.ParseRecord(line.c_str());
}

// ---- text attributes -------------------------------------------------------

using TextGetter = wxString ChartHeader::*;

// Despite its name, getter is a pointer to a data member, so a row can reach any wxString member
// of ChartHeader without a switch. The name becomes part of the test's name, where GoogleTest
// accepts only letters, digits and underscores and wants no repeats.
struct TextCase {
    const char* name;
    std::vector<string> lines;
    TextGetter getter;
    wxString expected;
};

class TextAttributes : public ::testing::TestWithParam<TextCase> {};

// Each row starts from a new parser, so a member that no record sets shows its default, as the
// datum does in DatumDefault.
TEST_P(TextAttributes, StoresTheValue) {
    const TextCase& c = GetParam();
    HeaderParser parser;
    Parse(parser, c.lines);
    EXPECT_EQ((parser.Header().*c.getter), c.expected);
}

// Longer than the 73 bytes that fit, so the cut and not the end of the text decides the length of
// the stored name.
const string k100(100, 'N');

// The cut goes by position in the line, not by the length of the value. After 65 letters of name
// the number starts at position 76, which leaves 76 to 79: "ABCD" of "ABCDEFGH". After 80 letters
// it would start at 91 and comes out empty. Trimming differs by key: both datum values lose
// trailing blanks, while name, depth units and edition keep them. pub_date holds just the year
// once a date is recognised, otherwise the text up to its first blank.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextAttributes,
    ::testing::Values(
        TextCase{"NameToComma", {"BSB/NA=Harbour Approach,NU=42,RA=640,480"}, &ChartHeader::name,
                 "Harbour Approach"},
        TextCase{"NumberToComma", {"BSB/NA=Harbour Approach,NU=42 A,RA=640,480"}, &ChartHeader::id, "42 A"},
        TextCase{"NameToEndOfLine", {"BSB/RA=640,480,NA=Outer Roads"}, &ChartHeader::name, "Outer Roads"},
        TextCase{"NameNotTrimmed", {"BSB/NA= Bay ,NU=1"}, &ChartHeader::name, " Bay "},
        // Positions 7..79 of the line: 73 bytes.
        TextCase{"NameCutAtPosition80", {"BSB/NA=" + k100}, &ChartHeader::name, wxString(string(73, 'N'))},
        TextCase{"NumberCutAtPosition80", {"BSB/NA=" + string(65, 'n') + ",NU=ABCDEFGH"}, &ChartHeader::id,
                 "ABCD"},
        TextCase{"NumberStartingPast80IsEmpty", {"BSB/NA=" + string(80, 'n') + ",NU=ABCD"}, &ChartHeader::id,
                 ""},
        TextCase{"NameLatin1", {"BSB/NA=Caf\xE9 Bay"}, &ChartHeader::name, wxString(L"Caf\u00E9 Bay")},
        TextCase{"LaterNameWins", {"BSB/NA=First", "BSB/NA=Second,NA=Third"}, &ChartHeader::name, "Third"},
        TextCase{"DepthUnitsKeepTrailingBlank", {"KNP/SC=1,UN=FEET ,GD=NAD83"}, &ChartHeader::depth_units,
                 "FEET "},
        TextCase{"DatumTrimmed", {"KNP/SC=1,GD=NAD83 ,UN=FEET"}, &ChartHeader::datum_name, "NAD83"},
        TextCase{"DatumToEndOfLine", {"KNP/GD=EUROPEAN 1950"}, &ChartHeader::datum_name, "EUROPEAN 1950"},
        TextCase{"DatumDefault", {"KNP/SC=1,UN=FEET"}, &ChartHeader::datum_name, "WGS84"},
        TextCase{"SoundingsDatumTrimmed", {"KNP/SD=MEAN LOWER LOW WATER  ,UN=FEET"},
                 &ChartHeader::soundings_datum, "MEAN LOWER LOW WATER"},
        TextCase{"DatumLatin1", {"KNP/GD=R\xE9seau"}, &ChartHeader::datum_name, wxString(L"R\u00E9seau")},
        TextCase{"ContinuedKnpLine", {"KNP/SC=80000,GD=NAD83,PR=MERCATOR,UN=METERS"},
                 &ChartHeader::depth_units, "METERS"},
        TextCase{"EditionNotTrimmed", {"CED/SE=12 ,RE=01"}, &ChartHeader::se, "12 "},
        // Values are ISO-8859-1 even on a line that is tokenised as UTF-8.
        TextCase{"EditionValueLatin1", {"CED/SE=\xC3\xA9"}, &ChartHeader::se, wxString(L"\u00C3\u00A9")},
        // Multi-byte UTF-8 text before a key does not move the value after it.
        TextCase{"CedDateAfterUtf8Text", {"CED/SE=\xC3\xA9X,ED=2020-03-04"}, &ChartHeader::pub_date, "2020"},
        TextCase{"CedEditionAfterUtf8Text", {"CED/RE=\xC3\xA9,SE=5,ED=2020-03-04"}, &ChartHeader::se, "5"},
        TextCase{"CedEditionAfterTwoUtf8Characters", {"CED/RE=\xE2\x82\xAC\xC3\xA9,SE=5"},
                 &ChartHeader::se, "5"},
        // A CED line that is not valid UTF-8 keeps its keys and values.
        TextCase{"CedNotUtf8KeepsDate", {"CED/SE=\xE9X,ED=2020-03-04"}, &ChartHeader::pub_date, "2020"},
        TextCase{"CedNotUtf8KeepsEdition", {"CED/SE=\xE9X,ED=2020-03-04"}, &ChartHeader::se,
                 wxString(L"\u00E9X")},
        // The ED text is UTF-8, and ISO-8859-1 where it is not valid UTF-8.
        TextCase{"PubDateTextUtf8", {"CED/ED=\xC3\xA9t\xC3\xA9"}, &ChartHeader::pub_date,
                 wxString(L"\u00E9t\u00E9")},
        TextCase{"PubDateTextNotUtf8", {"CED/ED=\xE9t\xE9"}, &ChartHeader::pub_date,
                 wxString(L"\u00E9t\u00E9")},
        TextCase{"PubDateTwoDigitYear", {"CED/SE=1,ED=03/15/99"}, &ChartHeader::pub_date, "1999"},
        TextCase{"PubDateFourDigitYear", {"CED/ED=03/15/2021,SE=4"}, &ChartHeader::pub_date, "2021"},
        // A comma does not end the date text; the parser ignores the rest.
        TextCase{"PubDateLeadingBlanksAndComma", {"CED/ED=  03/15/2021,SE=4"}, &ChartHeader::pub_date,
                 "2021"},
        TextCase{"PubDateNoDate", {"CED/ED=sometime,SE=4"}, &ChartHeader::pub_date, "sometime,SE=4"},
        TextCase{"PubDateNoDateStopsAtBlank", {"CED/ED=not a date"}, &ChartHeader::pub_date, "not"},
        TextCase{"TagIsCaseSensitive", {"bsb/NA=lower"}, &ChartHeader::name, ""},
        TextCase{"KeyIsCaseSensitive", {"BSB/na=lower"}, &ChartHeader::name, ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return string(info.param.name); });

// ---- edition date ----------------------------------------------------------

TEST(EditionDate, TwoDigitYearBecomesNineteenHundreds) {
    HeaderParser parser;
    parser.ParseRecord("CED/SE=1,ED=03/15/99");
    const wxDateTime date = parser.Header().edition_date;
    // wxDateTime asserts when asked for the parts of an invalid date, so the test stops here if
    // there is none. As 15 cannot be a month, the text has to be read as month, day, year.
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.GetYear(), 1999);
    EXPECT_EQ(date.GetMonth(), wxDateTime::Mar);
    EXPECT_EQ(date.GetDay(), 15);
}

// The accented letter is two bytes but one character, so the date starts at byte 14 and at
// character 13. Using one count where the other is meant would cut the date in the wrong place.
TEST(EditionDate, DateAfterUtf8TextIsRead) {
    HeaderParser parser;
    parser.ParseRecord("CED/SE=\xC3\xA9X,ED=2020-03-04");
    EXPECT_EQ(parser.Header().edition_date, wxDateTime(4, wxDateTime::Mar, 2020));
    EXPECT_EQ(parser.Header().se, wxString(L"\u00C3\u00A9X"));  // the value itself stays ISO-8859-1
}

TEST(EditionDate, TextThatIsNoDateGivesFirstJanuary2000LocalTime) {
    HeaderParser parser;
    // A good date comes first to show that unreadable text replaces it with the fallback instead
    // of leaving it in place.
    parser.ParseRecord("CED/ED=03/15/2021");
    parser.ParseRecord("CED/ED=unknown");
    EXPECT_EQ(parser.Header().edition_date, wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0));
    EXPECT_EQ(parser.Header().pub_date, "unknown");
}

// ---- numeric keys ----------------------------------------------------------

TEST(SizeKey, ReadsWidthAndHeight) {
    struct Case {
        const char* line;
        int x, y;
    };
    // Each number is read from the front of its token up to the first character that does not fit,
    // so "12abc" gives 12. A missing height is 0, and values beyond int stick at INT_MAX or
    // INT_MIN. In "RA=,480" the 480 is not taken for the height: both sizes are 0.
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
        // A new parser for each line, since a size left by the row before could hide a key that
        // stored nothing.
        HeaderParser parser;
        parser.ParseRecord(c.line);
        EXPECT_EQ(parser.Header().size_x, c.x) << c.line;
        EXPECT_EQ(parser.Header().size_y, c.y) << c.line;
    }
}

// Two cases must stay apart: without an SC key the default of 10000 remains, but a key whose value
// is 0 or no number stores 100000000. A repeated key overwrites the earlier value.
TEST(ScaleKey, ReadsIntegerAndReplacesZero) {
    struct Case {
        const char* line;
        int scale;
    };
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
        HeaderParser parser;
        parser.ParseRecord(c.line);
        EXPECT_EQ(parser.Header().native_scale, c.scale) << c.line;
    }
}

TEST(SkewKey, ReadsSinglePrecisionAndGivesZeroForNoNumber) {
    struct Case {
        const char* line;
        // Held as float so that -0.1 means the nearest single-precision value. The header member
        // is a double, hence the widening before the comparison.
        float skew;
    };
    // Text after a decimal number is ignored, so "12.75deg" is 12.75, while special words and
    // hexadecimal count as no number. 1e39 is refused because single precision ends near 3.4e38.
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
        HeaderParser parser;
        // The earlier skew of 33 shows that a value that is no number writes 0 and does not just
        // leave the member alone.
        parser.ParseRecord("KNP/SK=33");
        parser.ParseRecord(c.line);
        EXPECT_EQ(parser.Header().chart_skew, static_cast<double>(c.skew)) << c.line;
    }
}

// Unlike the skew, a bad value here changes nothing, and text after the number spoils it: "45x" is
// refused where the skew would take 45. Trailing blanks are allowed, as in "-12.125 ".
TEST(ProjectionParameterKey, StoredOnlyWhenTheWholeTextIsANumber) {
    struct Case {
        const char* line;
        double value;
    };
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
        ChartHeader start;
        // 7.0 is in none of the lines, so finding it afterwards proves that the key stored
        // nothing. It gets in through the header the parser starts from.
        start.records.projection_parameter = 7.0;
        HeaderParser parser(wxString(), start);
        parser.ParseRecord(c.line);
        EXPECT_EQ(parser.Header().records.projection_parameter, c.value) << c.line;
    }
}

// ---- projection ------------------------------------------------------------

struct ProjectionCase {
    const char* line;
    // 1 is Mercator, 2 Transverse Mercator and 3 polyconic.
    int projection;
    // True where the text matches no pattern, so that exactly one log line is expected.
    bool message;
};

class ProjectionKey : public ::testing::TestWithParam<ProjectionCase> {};

// The order matters because one text can match several patterns. "TRANSVERSE MERCATOR" also
// contains MERCATOR and must still give 2, and UTM later in the line wins over POLYCONIC. Case
// does not matter here, unlike in record tags and keys.
TEST_P(ProjectionKey, MatchesPatternsInOrder) {
    const ProjectionCase& c = GetParam();
    // Created before the record is parsed, so that a message logged on the way is caught.
    LogRecorder log;
    HeaderParser parser;
    parser.ParseRecord(c.line);
    EXPECT_EQ(parser.Header().projection, c.projection);
    if (c.message) {
        // Stops the test before messages[0] is read from an empty list.
        ASSERT_EQ(log.messages.size(), 1u);
        // No source named: nothing after the colon.
        EXPECT_EQ(log.messages[0], "   Chart projection is UNKNOWN, assuming Mercator: ");
    } else {
        EXPECT_TRUE(log.messages.empty());
    }
}

// No name function is given, so GoogleTest numbers the rows; the lines hold characters that test
// names may not. In the two rows with a message, the 1 is the parser's default left in place, as
// the next test shows with another starting value.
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
    HeaderParser parser("charts/a.cap");
    parser.ParseRecord("KNP/PR=POLYCONIC");
    // Recording starts after the first record, so the single message expected below can only come
    // from the second one.
    LogRecorder log;
    parser.ParseRecord("KNP/PR=LAMBERT CONFORMAL CONIC");
    EXPECT_EQ(parser.Header().projection, 3);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "   Chart projection is UNKNOWN, assuming Mercator: charts/a.cap");
}

// ---- positional records ----------------------------------------------------

TEST(ReferenceRecord, AppendsPointsInFileOrder) {
    HeaderParser parser;
    // The fields are index, x, y, latitude, longitude. The indexes 2, 1, 9 are out of order on
    // purpose: points are kept in the order they are read and the index does not sort them. In
    // "REF/9,5" the 5 is therefore x.
    Parse(parser, {"REF/2,639,0,54.5,10.25", "REF/1, 100, 200, -33.75, -70.5", "REF/9,5"});
    ASSERT_EQ(static_cast<int>(parser.Header().ref_points.size()), 3);
    // The pointer stays valid because no further record is parsed; another REF could move the
    // table.
    const ReferencePoint* p = parser.Header().ref_points.data();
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
    HeaderParser parser;
    int moves = 0;
    // Null at first, so the first allocation counts as a move too.
    const ReferencePoint* last = nullptr;
    for (int i = 0; i < kRecords; i++) {
        // Index, x and y all carry i, which lets the loop at the end recognise each entry.
        parser.ParseRecord(("REF/" + std::to_string(i) + "," + std::to_string(i) + ",7,1.5,2.5").c_str());
        if (parser.Header().ref_points.data() != last) {
            moves++;
            last = parser.Header().ref_points.data();
        }
    }
    ASSERT_EQ(static_cast<int>(parser.Header().ref_points.size()), kRecords);
    // Doubling from one entry reaches 8192 in 14 moves, so 20 leaves some room, while growing by
    // one entry could take up to 5000.
    EXPECT_LE(moves, 20);
    // Shows that no entry was lost or mixed up while the table moved. Whole numbers this small are
    // exact in float, so equality is right, and the assertion ends the test at the first bad entry
    // instead of reporting thousands.
    for (int i = 0; i < kRecords; i++) ASSERT_EQ(parser.Header().ref_points[i].x, static_cast<float>(i)) << i;
    EXPECT_EQ(parser.Header().ref_points[kRecords - 1].lon, 2.5f);
}

// Near 54 single precision moves in steps of about 3.8e-6 degrees, so the later digits of the text
// are lost. The f suffix makes the expected value the same rounded number.
TEST(ReferenceRecord, KeepsSinglePrecisionCoordinates) {
    HeaderParser parser;
    parser.ParseRecord("REF/1,0,0,54.123456789,10.987654321");
    ASSERT_EQ(static_cast<int>(parser.Header().ref_points.size()), 1);
    EXPECT_EQ(parser.Header().ref_points[0].lat, 54.123456789f);
    EXPECT_EQ(parser.Header().ref_points[0].lon, 10.987654321f);
}

// Bit patterns, so that NaN compares equal to NaN.
std::vector<uint32_t> Bits(const std::vector<float>& values) {
    std::vector<uint32_t> out;
    for (float v : values) {
        uint32_t b;
        // Copying the bytes is the defined way to look at a float's bits. The comparison becomes
        // stricter than ==: it also tells -0.0 from 0.0, and a missing value must have the very
        // bits of quiet_NaN().
        std::memcpy(&b, &v, sizeof b);
        out.push_back(b);
    }
    return out;
}

// A record adds two floats even when it has none to give, so the flat list stays in step: point i
// is at 2i and 2i + 1. The four records here make eight entries, and "PLY/4" contributes two NaNs.
// As with REF, the leading index does not order the points.
TEST(PolygonRecord, AppendsLatLonPairsIncludingShortRecords) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    HeaderParser parser;
    Parse(parser, {"PLY/3,54.5,10.0", "PLY/1, -1.25, 179.5", "PLY/2,7", "PLY/4"});
    const std::vector<float> expected = {54.5f, 10.0f, -1.25f, 179.5f, 7.0f, none, none, none};
    EXPECT_EQ(Bits(parser.Header().ply_points), Bits(expected));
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
    // Reading stops at the first value that is no number, so in "nan" followed by 10 the 10 is not
    // stored either and both are NaN. A bad longitude leaves the latitude before it intact. "00x5"
    // is not hexadecimal, as it starts with two zeros: it reads as 0 with text after it. 1e-50 is
    // too small for float and becomes 0, which is still a number.
    const Case cases[] = {
        {"PLY/1,nan,inf", {none, none}},
        {"PLY/1,54.5,inf", {54.5f, none}},
        {"PLY/1,54.5,-Infinity", {54.5f, none}},
        {"PLY/1,NAN(123),10", {none, none}},
        {"PLY/1,0x1p4,10", {none, none}},
        {"PLY/1, -0X10,10", {none, none}},
        {"PLY/1,54.5,1e39", {54.5f, none}},
        {"PLY/1,54.5,-1e39", {54.5f, none}},
        {"PLY/1,54.5,10.25infinity", {54.5f, 10.25f}},
        {"PLY/1,.5,-.25", {0.5f, -0.25f}},
        {"PLY/1,5.,1e-50", {5.0f, 0.0f}},
        {"PLY/1,1e38,00x5", {1e38f, 0.0f}},
        {"PLY/1,54.5,0x", {54.5f, 0.0f}},  // "0x" with no digit after it: 0, as %f reads it
        {"PLY/1,54.5,-0xz", {54.5f, -0.0f}},
    };
    for (const Case& c : cases) {
        HeaderParser parser;
        parser.ParseRecord(c.line);
        EXPECT_EQ(Bits(parser.Header().ply_points), Bits(c.ply)) << c.line;
    }
}

// A record whose unused index is no number, or whose latitude has text
// after it, is no point: skipped with a line naming it. Numbers that are no
// finite number, or a longitude missing at the end, still give a point that
// the open refuses.
TEST(PositionalRecords, RecordsThatDoNotReadAsTheirFormatAreSkippedAndNamed) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* line;
        bool skipped;
        std::vector<float> ply;  // lat, lon of a PLY line; x, y, lat, lon of a REF line
    };
    // Where the extra text stands decides. After the index or the latitude it drops the whole
    // record: even one blank in "50.0 ," does. After the longitude, the last field, it is ignored,
    // so "-1.0W" is -1. After y, as in "20x", the point is kept with x and y, but latitude and
    // longitude are not reached and are NaN.
    const Case cases[] = {
        {"PLY/x,50.0,-1.0", true, {}},
        {"PLY/0x1,54.5,10", true, {}},
        {"PLY/,54.5,10", true, {}},
        {"PLY/1,54.5nan,10", true, {}},
        {"PLY/1,50.0 ,-1.0", true, {}},
        {"PLY/1,50.0N,1.0W", true, {}},
        {"PLY/1,50.0,-1.0W", false, {50.0f, -1.0f}},
        {"PLY/1,50.0,nan", false, {50.0f, none}},
        {"PLY/1,50.0", false, {50.0f, none}},
        {"PLY/1,nan,1", false, {none, none}},
        {"REF/0x1,10,20,54.5,10.0", true, {}},
        {"REF/a,10,20,54.5,10.0", true, {}},
        {"REF/1,10,20,54.5 ,10.0", true, {}},
        {"REF/1,10,20,54.5,10.0", false, {10, 20, 54.5f, 10.0f}},
        {"REF/1,10,20,54.5,", false, {10, 20, 54.5f, none}},
        {"REF/1,10,20x,54.5,10", false, {10, 20, none, none}},
    };
    for (const Case& c : cases) {
        // Names the line in any failure below, which the comparisons do not do themselves.
        SCOPED_TRACE(c.line);
        LogRecorder log;
        HeaderParser parser(wxS("/charts/a.CAP"));
        parser.ParseRecord(c.line);
        // A line fills just one of the two tables, so appending the REF points to the PLY points
        // gives that record's values and nothing else.
        std::vector<float> got = parser.Header().ply_points;
        for (const ReferencePoint& r : parser.Header().ref_points) got.insert(got.end(), {r.x, r.y, r.lat, r.lon});
        EXPECT_EQ(Bits(got), Bits(c.ply));
        if (c.skipped) {
            // Comparing the whole list also proves that the skipped record is logged once. The
            // message repeats the record as it was given, after the name of the source.
            EXPECT_EQ(log.messages, std::vector<std::string>{
                                        "   Chart File record skipped, it does not read as its format, on chart "
                                        "/charts/a.CAP: " + std::string(c.line)});
        } else {
            // A point kept with NaN in it causes no message at this stage.
            EXPECT_TRUE(log.messages.empty());
        }
    }
}

TEST(PositionalRecords, NoNumberLeavesTheDefaultOfEachRecord) {
    HeaderParser parser;
    // The same bad text ends differently by record: a point gets NaN, a datum shift or CPH gets 0.
    // The longitude 5 after "inf" is not used, since reading stopped at the latitude.
    Parse(parser, {"REF/1,10,20,inf,5", "DTM/inf,-inf", "CPH/nan"});
    ASSERT_EQ(static_cast<int>(parser.Header().ref_points.size()), 1);
    EXPECT_EQ(parser.Header().ref_points[0].x, 10.0f);
    EXPECT_TRUE(std::isnan(parser.Header().ref_points[0].lat));
    EXPECT_TRUE(std::isnan(parser.Header().ref_points[0].lon));
    EXPECT_EQ(parser.Header().records.dtm_lat, 0.0);
    EXPECT_EQ(parser.Header().records.dtm_lon, 0.0);
    EXPECT_EQ(parser.Header().records.cph, 0.0);
    // The first value is kept although the second is refused.
    parser.ParseRecord("DTM/1.5,0x10");
    EXPECT_EQ(parser.Header().records.dtm_lat, 1.5);
    EXPECT_EQ(parser.Header().records.dtm_lon, 0.0);
}

TEST(DatumShiftRecord, StoresSinglePrecisionSecondsAndZeroForMissing) {
    HeaderParser parser;
    parser.ParseRecord("DTM/3.6,-7.2");
    // The text is read as float and widened: 3.6 becomes 3.5999999046, so comparing with a plain
    // 3.6 would fail.
    EXPECT_EQ(parser.Header().records.dtm_lat, static_cast<double>(3.6f));
    EXPECT_EQ(parser.Header().records.dtm_lon, static_cast<double>(-7.2f));
    // The second record has no longitude shift, and the 0 expected below shows that it clears the
    // -7.2 of the first one.
    parser.ParseRecord("DTM/1.5");
    EXPECT_EQ(parser.Header().records.dtm_lat, 1.5);
    EXPECT_EQ(parser.Header().records.dtm_lon, 0.0);
}

TEST(CphRecord, StoresSinglePrecisionValue) {
    HeaderParser parser;
    parser.ParseRecord("CPH/0.1");
    EXPECT_EQ(parser.Header().records.cph, static_cast<double>(0.1f));
    // An empty record also overwrites: the 0.1 from before is gone.
    parser.ParseRecord("CPH/");
    EXPECT_EQ(parser.Header().records.cph, 0.0);
}

// ---- region record ---------------------------------------------------------

TEST(RegionRecord, OnlyTypeThreeCountsAndTheLastWins) {
    struct Case {
        std::vector<string> lines;
        int offset, length;
    };
    // The type is read like the other integers here, by its leading digits, so "03 " and "3x" both
    // count as 3. Records of other types neither store nor clear anything: in the third row the
    // ECR/4 at the end leaves 3000 and 400 standing. Missing or unreadable numbers give 0.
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
        HeaderParser parser;
        Parse(parser, c.lines);
        EXPECT_EQ(parser.Header().region3_offset, c.offset) << c.lines.back();
        EXPECT_EQ(parser.Header().region3_length, c.length) << c.lines.back();
    }
}

// ---- polynomial records ----------------------------------------------------

struct PolynomialCase {
    const char* name;
    // The record without its tag and slash, because each row is run under all four tags.
    string line;
    int order;
    std::vector<double> coefficients;  // the stored ones; the count is their number
};

class PolynomialRecord : public ::testing::TestWithParam<PolynomialCase> {};

// Describes one of the four record types by pointers to its members in GeorefRecords, so a single
// test body can check them all.
struct PolynomialTarget {
    const char* tag;
    int GeorefRecords::*order;
    int GeorefRecords::*count;
    // Pointer to a member that is an array of 12 doubles. Without the parentheses this would be an
    // array of 12 pointers. The length is part of the type, so another array size in GeorefRecords
    // stops this from compiling.
    double (GeorefRecords::*coefficients)[12];
};

const PolynomialTarget kTargets[] = {
    {"WPX", &GeorefRecords::wpx_order, &GeorefRecords::wpx_count, &GeorefRecords::wpx},
    {"WPY", &GeorefRecords::wpy_order, &GeorefRecords::wpy_count, &GeorefRecords::wpy},
    {"PWX", &GeorefRecords::pwx_order, &GeorefRecords::pwx_count, &GeorefRecords::pwx},
    {"PWY", &GeorefRecords::pwy_order, &GeorefRecords::pwy_count, &GeorefRecords::pwy},
};

// Runs each row through the four tags with a new parser every time, then checks the record's own
// members and those of the other three. A tag wired to the wrong member shows up in one check or
// the other.
TEST_P(PolynomialRecord, StoresOrderAndCoefficientsInItsOwnMembers) {
    const PolynomialCase& c = GetParam();
    for (const PolynomialTarget& target : kTargets) {
        HeaderParser parser;
        parser.ParseRecord((string(target.tag) + "/" + c.line).c_str());
        const GeorefRecords& records = parser.Header().records;
        EXPECT_EQ(records.*target.order, c.order) << target.tag;
        ASSERT_EQ(records.*target.count, static_cast<int>(c.coefficients.size())) << target.tag;
        // Goes over all 12 places and not just the stored ones, so the places past the count must
        // still be 0.
        for (size_t i = 0; i < 12; i++) {
            const double expected = i < c.coefficients.size() ? c.coefficients[i] : 0.0;
            // The parentheses are needed because indexing binds tighter than the member access.
            EXPECT_EQ((records.*target.coefficients)[i], expected) << target.tag << " coefficient " << i;
        }
        // The other three records' members are untouched.
        for (const PolynomialTarget& other : kTargets) {
            // Compared by address, which works because both loops take references into kTargets;
            // copies would not match.
            if (&other == &target) continue;
            EXPECT_EQ(records.*other.count, 0) << target.tag << " wrote " << other.tag;
            EXPECT_EQ(records.*other.order, 0) << target.tag << " wrote " << other.tag;
        }
    }
}

// Skipped tokens leave no gap: in "2,1.5,2.5 ,3.5" the blank makes 2.5 no number and 3.5 moves up
// to index 1. They do not use up the limit either, so with a and b among the tokens twelve numbers
// are still stored and the 13 is dropped. The first value is stricter: from "2x" or "2.0" the
// order 2 is kept, but no coefficient is read.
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

// The second record replaces order and count instead of adding to the four coefficients of the
// first. A reader has to go by the count, as nothing is checked here about the places after it.
TEST(PolynomialRecordRepeat, LaterRecordRestartsAtIndexZero) {
    HeaderParser parser;
    parser.ParseRecord("PWX/2,1,2,3,4");
    parser.ParseRecord("PWX/3,9");
    EXPECT_EQ(parser.Header().records.pwx_order, 3);
    EXPECT_EQ(parser.Header().records.pwx_count, 1);
    EXPECT_EQ(parser.Header().records.pwx[0], 9.0);
}

// ---- unknown records -------------------------------------------------------

TEST(UnknownRecords, ChangeNothing) {
    HeaderParser parser;
    // A known key under an unknown tag, as in "XYZ/RA=5,5", must not be picked up. The last three
    // lines are shorter than a tag and check that the parser copes with less text than it looks
    // for.
    Parse(parser, {"VER/3.0", "OST/1", "XYZ/RA=5,5", "!Comment NA=x", "", "B", "BS"});
    EXPECT_EQ(parser.Header().size_x, 0);
    EXPECT_EQ(parser.Header().name, "");
    EXPECT_EQ(static_cast<int>(parser.Header().ref_points.size()), 0);
    EXPECT_TRUE(parser.Header().ply_points.empty());
    // A palette slot stays null until a colour record fills it.
    for (int slot = 0; slot < kPaletteSlotCount; slot++) EXPECT_EQ(parser.Header().palettes.Slot(slot), nullptr);
}

// ---- "." decimals under a decimal-comma locale -----------------------------

TEST(DecimalPoint, NumbersParseWithDotUnderGermanLocale) {
    // Held by pointer so that it can be destroyed at a chosen moment: the destructor restores the
    // previous locale, and tests that run later in this process must not inherit the German one.
    std::unique_ptr<wxLocale> locale(new wxLocale());
    {
        // Keeps wxWidgets from logging its own message when the locale is not installed; it
        // applies to this block only.
        wxLogNull quiet;
        if (!locale->Init(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT)) {
            locale.reset();
            GTEST_SKIP() << "German locale not available";
        }
    }
    // Init can succeed while the C library keeps its dot. The test would then pass without having
    // tried a decimal comma, so it is skipped instead.
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        locale.reset();
        GTEST_SKIP() << "locale did not switch the decimal point";
    }
    {
        // The inner block ends the parser's life before the locale is switched back.
        HeaderParser parser;
        Parse(parser, {"KNP/SK=2.5,PP=45.5,PR=MERCATOR", "REF/1,10,20,54.25,10.75", "PLY/1,54.5,-10.125",
                      "DTM/3.5,-7.25", "CPH/0.5", "WPX/2,1.5,-0.25e-2,3.75"});
        // C functions such as strtod follow the locale: with a comma as decimal mark they would
        // stop "2.5" at the dot and return 2. The values below have fractions for that reason.
        EXPECT_EQ(parser.Header().chart_skew, 2.5);
        EXPECT_EQ(parser.Header().records.projection_parameter, 45.5);
        ASSERT_EQ(static_cast<int>(parser.Header().ref_points.size()), 1);
        EXPECT_EQ(parser.Header().ref_points[0].lat, 54.25f);
        EXPECT_EQ(parser.Header().ref_points[0].lon, 10.75f);
        EXPECT_EQ(parser.Header().ply_points, (std::vector<float>{54.5f, -10.125f}));
        EXPECT_EQ(parser.Header().records.dtm_lat, 3.5);
        EXPECT_EQ(parser.Header().records.dtm_lon, -7.25);
        EXPECT_EQ(parser.Header().records.cph, 0.5);
        // A coefficient must be a number as a whole, so reading by the locale would show first as
        // a lower count.
        ASSERT_EQ(parser.Header().records.wpx_count, 3);
        EXPECT_EQ(parser.Header().records.wpx[0], 1.5);
        EXPECT_EQ(parser.Header().records.wpx[1], -0.25e-2);
        EXPECT_EQ(parser.Header().records.wpx[2], 3.75);
    }
    locale.reset();
}

// ---- a whole header from bytes ---------------------------------------------

TEST(WholeHeader, LinesAreAssembledAndEachRecordLandsInItsField) {
    // A continuation line joins "KNP" with a comma; CR, LF and CR/LF breaks
    // all end a line.
    const ChartHeader header = ParseHeader(
        "BSB/NA=Outer Roads,NU=7,RA=640,480\r\n"
        "KNP/SC=25000,GD=NAD83\r\n"
        "    PR=POLYCONIC,UN=FEET\n"
        "CED/SE=3,ED=05/06/2011\r"
        "RGB/1,10,20,30\r\n"
        "REF/1,0,0,54.5,10.25\r\n"
        "REF/2,639,479,54.0,11.0\r\n"
        "PLY/1,54.5,10.25\r\nPLY/2,54.0,11.0\r\n"
        "DTM/1.5,-2.5\r\nCPH/0.25\r\nECR/3,100,20\r\n"
        "WPX/1,2.5,3.5\r\n"
        "\x1A\x00BSB/NA=after the end\r\n");
    // The input mixes all three line breaks, and the edition line ends in a lone CR; a reader that
    // missed one would run two records together and lose fields checked below.
    EXPECT_EQ(header.name, "Outer Roads");
    EXPECT_EQ(header.id, "7");
    EXPECT_EQ(header.size_x, 640);
    EXPECT_EQ(header.size_y, 480);
    EXPECT_EQ(header.native_scale, 25000);
    // NAD83 ends the first KNP line. The comma put in when the next line is joined keeps
    // "PR=POLYCONIC" out of the datum and makes PR a key of its own.
    EXPECT_EQ(header.datum_name, "NAD83");
    EXPECT_EQ(header.projection, PI_PROJECTION_POLYCONIC);
    EXPECT_EQ(header.depth_units, "FEET");
    EXPECT_EQ(header.se, "3");
    EXPECT_EQ(header.pub_date, "2011");
    // RGB/1 fills slot 0: the record counts from 1, the slots from 0.
    ASSERT_NE(header.palettes.Slot(0), nullptr);
    EXPECT_EQ(header.palettes.Slot(1), nullptr);
    // The size is asserted first because the next lines index the second point.
    ASSERT_EQ(header.ref_points.size(), 2u);
    EXPECT_EQ(header.ref_points[1].x, 639.0f);
    EXPECT_EQ(header.ref_points[1].lon, 11.0f);
    EXPECT_EQ(header.ply_points, (std::vector<float>{54.5f, 10.25f, 54.0f, 11.0f}));
    EXPECT_EQ(header.records.dtm_lat, 1.5);
    EXPECT_EQ(header.records.dtm_lon, -2.5);
    EXPECT_EQ(header.records.cph, 0.25);
    EXPECT_EQ(header.region3_offset, 100);
    EXPECT_EQ(header.region3_length, 20);
    EXPECT_EQ(header.records.wpx_order, 1);
    ASSERT_EQ(header.records.wpx_count, 2);
    EXPECT_EQ(header.records.wpx[1], 3.5);
}

TEST(WholeHeader, RecordsStopWhereTheReaderStops) {
    struct Case {
        const char* name;
        std::string bytes;
        int size_x;
    };
    // An empty line or 0x1A ends the header and keeps the record before it. When the bytes simply
    // run out, the last line is lost even if it had a break, so size_x is 0. The literals are
    // split after the hexadecimal escapes because an escape takes in all hexadecimal digits that
    // follow, and B is one.
    const Case cases[] = {
        {"EmptyLine", "BSB/RA=10,20\r\n\r\nBSB/NA=late\r\n", 10},
        {"Terminator", "BSB/RA=10,20\r\n\x1A" "BSB/NA=late\r\n", 10},
        {"NoByteInsideALine", "BSB/RA=10,20\xFF" "BSB/NA=late\r\n", 0},
        // A 0xFF right after a break takes the line before it along.
        {"NoByteAfterABreak", "BSB/RA=10,20\r\n\xFF" "BSB/NA=late\r\n", 0},
        // So does the end of the bytes, with or without a break.
        {"EndOfBytes", "BSB/RA=10,20\r\n", 0},
        {"EndOfBytesWithoutBreak", "BSB/RA=10,20", 0},
    };
    for (const Case& c : cases) {
        const ChartHeader header = ParseHeader(c.bytes);
        EXPECT_EQ(header.size_x, c.size_x) << c.name;
        // In each row the name stands behind the stopping point or is absent, so it must stay
        // empty.
        EXPECT_EQ(header.name, "") << c.name;
    }
}

// With no bytes at all the caller still gets a usable header, made of defaults alone.
TEST(WholeHeader, NothingParsedGivesTheDefaultsAChartShows) {
    const ChartHeader header = ParseHeader("");
    EXPECT_EQ(header.native_scale, 10000);
    EXPECT_EQ(header.datum_name, "WGS84");
    EXPECT_EQ(header.projection, PI_PROJECTION_MERCATOR);
    // The same date that unreadable ED text gives, so the date alone does not tell a missing
    // edition from an unreadable one.
    EXPECT_EQ(header.edition_date, wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0));
    EXPECT_EQ(header.size_x, 0);
    EXPECT_TRUE(header.ref_points.empty());
}

TEST(WholeHeader, MessagesNameTheSource) {
    LogRecorder log;
    // The 0x1A after the break is needed: without it the bytes would end there, the KNP line would
    // be dropped and no message logged. The second argument is the name that appears after the
    // colon.
    const ChartHeader header = ParseHeader("KNP/PR=LAMBERT\r\n\x1A", "charts/b.cap");
    EXPECT_EQ(header.projection, PI_PROJECTION_MERCATOR);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "   Chart projection is UNKNOWN, assuming Mercator: charts/b.cap");
}

}  // namespace
