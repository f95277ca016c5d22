// The header stage of Init (header-only open): checks, messages, coverage
// table, datum shift of the polygon and the extent reported to the host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_orvik.h"
#include "chart/header_parser.h"
#include "chart/header_stream.h"
#include "support/log_recorder.h"
#include "support/synthetic_charts.h"
#include "support/temp_chart_file.h"

namespace {

using std::string;

// The length is given because the text holds a zero byte: built from the bare literal, the string
// would stop there and keep only \x1A.
const string kTerminator("\x1A\x00", 2);

// Four reference points and four polygon points describe the same rectangle, 640 by 480 pixels
// over latitudes 54.25 to 54.5 and longitudes 10.0 to 10.5. These degrees are exact in binary
// floating point, so tests can compare them with EXPECT_EQ. The line that starts with blanks
// continues the KNP record, which is why tests that replace KNP for its projection usually drop "
// UN" as well.
const std::vector<string> kHarbour = {
    "VER/3.0",
    "BSB/NA=Test Harbour,NU=9001,RA=640,480,DU=254",
    "KNP/SC=25000,GD=WGS84,PR=MERCATOR,PP=54.0,SK=0.0",
    "    UN=METERS,SD=LAT",
    "CED/SE=12,RE=01,ED=03/15/2021",
    "REF/1,0,0,54.5,10.0",
    "REF/2,639,0,54.5,10.5",
    "REF/3,639,479,54.25,10.5",
    "REF/4,0,479,54.25,10.0",
    "PLY/1,54.5,10.0",
    "PLY/2,54.5,10.5",
    "PLY/3,54.25,10.5",
    "PLY/4,54.25,10.0",
    "RGB/1,255,255,255",
};

// Each line gets CR LF, and the tail follows without one. Passing an empty tail gives a header
// that never ends, and a tail of text gives a file that stops inside a line.
string Header(const std::vector<string>& lines, const string& tail = kTerminator + "\x04") {
    string out;
    for (const string& line : lines) out += line + "\r\n";
    return out + tail;
}

// The harbour header with every line that starts with one of the given
// prefixes replaced by the extra lines.
std::vector<string> Harbour(const std::vector<string>& drop, const std::vector<string>& extra = {}) {
    // Replacement lines go to the end of the header, not to the place of the dropped ones, so a
    // replaced BSB or KNP record is read after the REF and PLY records.
    std::vector<string> out;
    for (const string& line : kHarbour) {
        bool dropped = false;
        // Prefixes decide how much goes: "PLY" drops all four polygon lines, "PLY/4" just the
        // last. A line shorter than the prefix compares unequal without throwing, because compare
        // cuts the range to the line's length.
        for (const string& prefix : drop) dropped = dropped || line.compare(0, prefix.size(), prefix) == 0;
        if (!dropped) out.push_back(line);
    }
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// Keeps the chart alive after the open so that tests can inspect it, along with what Init returned
// and logged. The written destructor suppresses the implicit move, so the move constructor is
// asked for by name, and that in turn requires naming the default constructor. A moved-from object
// holds a null chart, and resetting that does nothing.
struct Opened {
    std::unique_ptr<ChartOrvik> chart;
    int result = 0;
    std::vector<string> messages;

    Opened() = default;
    Opened(Opened&&) = default;
    ~Opened() {
        wxLogNull quiet;  // the closing message is checked where it matters
        chart.reset();
    }
};

// The messages are copied out while the chart still exists, so they cover Init alone. The closing
// message comes later, when the chart is deleted, and has to be recorded separately by tests that
// want it.
Opened Open(const TempChartFile& file) {
    Opened o;
    o.chart = std::make_unique<ChartOrvik>();
    LogRecorder log;
    o.result = o.chart->Init(wxString::FromUTF8(file.path()), PI_HEADER_ONLY);
    o.messages = log.messages;
    return o;
}

TEST(OpenSequence, HeaderOnlyOpenFillsAttributesCoverageAndExtent) {
    TempChartFile file(Header(kHarbour));
    Opened o = Open(file);
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.messages.empty());
    ChartOrvik& c = *o.chart;
    EXPECT_EQ(c.GetFullPath(), wxString::FromUTF8(file.path()));
    EXPECT_EQ(c.GetDescription(), wxString::FromUTF8(file.path()));
    EXPECT_EQ(c.GetName(), "Test Harbour");
    EXPECT_EQ(c.GetID(), "9001");
    EXPECT_EQ(c.GetSize_X(), 640);
    EXPECT_EQ(c.GetSize_Y(), 480);
    EXPECT_EQ(c.GetNativeScale(), 25000);
    EXPECT_EQ(c.GetDepthUnits(), "METERS");
    EXPECT_EQ(c.GetSoundingsDatum(), "LAT");
    // Just the year of ED=03/15/2021 is kept.
    EXPECT_EQ(c.GetPubDate(), "2021");
    EXPECT_EQ(c.GetSE(), "12");
    EXPECT_EQ(c.ColorScheme(), 1);
    EXPECT_FALSE(c.IsReadyToRender());
    EXPECT_EQ(static_cast<int>(c.ReferencePoints().size()), 4);
    EXPECT_EQ(c.Georef().ReferenceLatitude(), 54.0);

    // These two checks are ASSERTs because the table is read through a raw pointer next: with
    // fewer than four points, taking eight floats from it would run past its end.
    ASSERT_EQ(c.GetCOVREntries(), 1);
    ASSERT_EQ(c.GetCOVRTablenPoints(0), 4);
    EXPECT_EQ(c.GetCOVRTablePoints(0), 4);
    const float* t = c.GetCOVRTableHead(0);
    // The table is flat, latitude before longitude for each point, so point i sits at t[2*i] and
    // t[2*i+1] and four points fill eight floats.
    EXPECT_EQ(std::vector<float>(t, t + 8), (std::vector<float>{54.5f, 10.0f, 54.5f, 10.5f, 54.25f, 10.5f, 54.25f, 10.0f}));
    EXPECT_TRUE(c.Header().ply_points.empty());  // moved into the table

    _ExtentPI extent;
    EXPECT_TRUE(c.GetChartExtent(&extent));
    EXPECT_EQ(extent.SLAT, 54.25);
    EXPECT_EQ(extent.WLON, 10.0);
    EXPECT_EQ(extent.NLAT, 54.5);
    EXPECT_EQ(extent.ELON, 10.5);

    // The header stream is left at the byte that ended the header.
    EXPECT_EQ(c.Stream()->PushedBack(), std::optional<unsigned char>(0x1A));
}

TEST(OpenSequence, MissingFileFailsSilentlyAndLeavesNoPath) {
    // An empty file is made just to have an existing folder, so that the missing name is the sole
    // cause of the failure.
    TempChartFile dir_holder("");
    const wxString path = wxString::FromUTF8(dir_holder.dir() + "/no-such-chart.CAP");
    LogRecorder log;
    {
        // The inner scope deletes the chart while the recorder is still listening, so a closing
        // message would show up in the check after it.
        ChartOrvik chart;
        EXPECT_EQ(chart.Init(path, PI_HEADER_ONLY), 2);
        EXPECT_TRUE(chart.GetFullPath().IsEmpty());
        EXPECT_TRUE(chart.GetDescription().IsEmpty());
    }
    EXPECT_TRUE(log.messages.empty());  // nor at deletion
}

TEST(OpenSequence, FolderIsNoChartFile) {
    TempChartFile dir_holder("");
    LogRecorder log;
    {
        ChartOrvik chart;
        EXPECT_EQ(chart.Init(wxString::FromUTF8(dir_holder.dir()), PI_HEADER_ONLY), 2);
        EXPECT_TRUE(chart.GetFullPath().IsEmpty());
    }
    EXPECT_TRUE(log.messages.empty());
}

// Only a regular file is a chart file; a link to one is followed. A named
// pipe without a writer is refused at once rather than holding the open up.
TEST(OpenSequence, OpensRegularFilesAndLinksToThemOnly) {
    TempChartFile file(Header(kHarbour));
    const std::string link = file.dir() + "/link.CAP";
    const std::string pipe = file.dir() + "/pipe.CAP";
    // The link and the pipe sit beside the real chart file and share its .CAP ending, so only the
    // kind of file tells the three apart.
    ASSERT_EQ(symlink(file.path().c_str(), link.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    {
        ChartOrvik chart;
        wxLogNull quiet;
        EXPECT_EQ(chart.Init(wxString::FromUTF8(link), PI_HEADER_ONLY), 0);
    }
    // The open runs on its own thread because opening a pipe for reading normally blocks until a
    // writer appears. On the test's thread, that would hang the whole run instead of failing one
    // test.
    auto opened = std::async(std::launch::async, [&pipe] {
        ChartOrvik chart;
        return chart.Init(wxString::FromUTF8(pipe), PI_HEADER_ONLY);
    });
    // The rescue has to happen before the future is asked for its result: both get() and the
    // destructor of a future from std::async wait for the thread, so a stuck open would never let
    // the test end.
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waits for a writer of the pipe";
        // A writer that comes and goes lets the waiting open finish.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    EXPECT_EQ(opened.get(), 2);
    std::remove(link.c_str());
    std::remove(pipe.c_str());
}

// The file path is appended directly to these two texts, so their trailing blank is part of the
// expected message.
const char kPlyMessage[] = "   Chart File contains less than 3 PLY points: ";
const char kCoordinatesMessage[] = "   Chart File coordinates not finite or out of range on chart ";

// The name becomes the suffix of the generated test, so it has to be unique and made of letters
// and digits. The bytes are a std::string because a header can contain zero bytes.
struct FailureCase {
    const char* name;
    string bytes;
    const char* message;  // logged with the path, or null for none
};

class OpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailure, ReturnsTwoWithOnlyTheExpectedMessage) {
    const FailureCase& c = GetParam();
    TempChartFile file(c.bytes);
    Opened o = Open(file);
    EXPECT_EQ(o.result, 2);
    if (c.message) {
        // Comparing whole vectors also catches an extra or repeated message, not just a missing
        // one.
        EXPECT_EQ(o.messages, std::vector<string>{c.message + file.path()});
    } else {
        // The streamed text is evaluated only when the check fails, and then there is a first
        // message to show.
        EXPECT_TRUE(o.messages.empty()) << o.messages[0];
    }
}

// Order matters: a bad size is refused silently before polygon points are counted or positions
// judged, so the combined cases expect no message. A missing height counts as 0. Positions must
// fit single precision: 1e39 is finite as a double but infinite as a float. Both limits apply
// again after the datum shift: 3.6 seconds move latitude 90 to 90.001, and 3.4e38 / 3600 is about
// 9.4e34, which lifts 3.4028e38 over the largest float, about 3.40282e38.
INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailure,
    ::testing::Values(
        FailureCase{"NoSize", Header(Harbour({"BSB"}, {"BSB/NA=Test"})), nullptr},
        FailureCase{"ZeroWidth", Header(Harbour({"BSB"}, {"BSB/RA=0,480"})), nullptr},
        FailureCase{"ZeroHeight", Header(Harbour({"BSB"}, {"BSB/RA=640"})), nullptr},
        FailureCase{"NegativeWidth", Header(Harbour({"BSB"}, {"BSB/RA=-640,480"})), nullptr},
        FailureCase{"NegativeHeight", Header(Harbour({"BSB"}, {"BSB/RA=640,-1"})), nullptr},
        FailureCase{"NoTerminator", Header(kHarbour, ""), nullptr},
        // The file ends inside the last line: the line is dropped, so its
        // cut projection text logs nothing.
        FailureCase{"FileEndsInsideLastLine", Header(kHarbour, "KNP/SC=25000,PR=MERCATOR"), nullptr},
        FailureCase{"FFInHeader", Header(kHarbour, "KNP/\xFF/x\r\n" + kTerminator), nullptr},
        FailureCase{"EmptyLineBeforeSize",
                    Header({"VER/3.0", ""}, "") + Header(Harbour({"VER"})), nullptr},
        FailureCase{"TwoPlyPoints", Header(Harbour({"PLY/3", "PLY/4"})), kPlyMessage},
        FailureCase{"NoPlyPoints", Header(Harbour({"PLY"})), kPlyMessage},
        // Checked before the points are counted: no message.
        FailureCase{"ZeroSizeAndTwoPlyPoints", Header(Harbour({"BSB", "PLY/3", "PLY/4"})), nullptr},
        FailureCase{"BothSignsNoReferencePoints",
                    Header(Harbour({"REF", "PLY"}, {"PLY/1,10,-5", "PLY/2,10,5", "PLY/3,0,5"})), nullptr},
        // Positions that are no number or lie past a pole.
        FailureCase{"PolygonNotANumber", Header(Harbour({"PLY/4"}, {"PLY/4,nan,inf"})), kCoordinatesMessage},
        FailureCase{"PolygonLongitudeMissing", Header(Harbour({"PLY/4"}, {"PLY/4,54.25"})), kCoordinatesMessage},
        FailureCase{"PolygonBeyondSingleRange", Header(Harbour({"PLY/4"}, {"PLY/4,54.25,1e39"})),
                    kCoordinatesMessage},
        FailureCase{"PolygonPastNorthPole", Header(Harbour({"PLY/4"}, {"PLY/4,90.5,10.0"})), kCoordinatesMessage},
        FailureCase{"PolygonPastSouthPole", Header(Harbour({"PLY/4"}, {"PLY/4,-91,10.0"})), kCoordinatesMessage},
        // 90 itself is a position, but the shift takes it past the pole.
        FailureCase{"PolygonShiftedPastPole", Header(Harbour({"PLY/4"}, {"PLY/4,90,10.0", "DTM/3.6,0"})),
                    kCoordinatesMessage},
        // Both finite in single precision, their sum is not.
        FailureCase{"PolygonShiftedBeyondSingleRange",
                    Header(Harbour({"PLY/4"}, {"PLY/4,54.25,3.4028e38", "DTM/0,3.4e38"})), kCoordinatesMessage},
        FailureCase{"ReferenceNotANumber", Header(Harbour({"REF/4"}, {"REF/4,0,479,nan,10.0"})), kCoordinatesMessage},
        FailureCase{"ReferenceBeyondSingleRange", Header(Harbour({"REF/4"}, {"REF/4,0,479,1e40,-1e40"})),
                    kCoordinatesMessage},
        FailureCase{"ReferencePastPole", Header(Harbour({"REF/4"}, {"REF/4,0,479,95,10.0"})), kCoordinatesMessage},
        // The size is checked first.
        FailureCase{"ZeroSizeAndPolygonNotANumber", Header(Harbour({"BSB", "PLY/4"}, {"PLY/4,nan,inf"})), nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return string(info.param.name); });

// Latitude limits include the poles: exactly -90 in the polygon and exactly 90 in a reference
// point are accepted, while 90.5 and -91 are refused in the cases above.
TEST(OpenSequence, PositionsAtThePolesOpen) {
    TempChartFile file(Header(Harbour({"PLY/4", "REF/4"}, {"PLY/4,-90,10.0", "REF/4,0,479,90,10.0"})));
    Opened o = Open(file);
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.messages.empty());
    _ExtentPI extent;
    o.chart->GetChartExtent(&extent);
    EXPECT_EQ(extent.SLAT, -90.0);
}

// Records that do not read as their format are skipped, each with a line;
// the chart is refused only when too few usable points remain.
const string kSkipped = "   Chart File record skipped, it does not read as its format, on chart ";

TEST(OpenSequence, UnreadableCoverageRecordsAreSkipped) {
    struct Case {
        const char* name;
        std::vector<string> drop, extra;
        int result;
        int coverage_points;
        std::vector<string> records_named;  // in the skip lines
        const char* refusal;                 // logged last, or null
    };
    // An index has to be plain decimal, so 0x1 is refused like x, and nothing may follow a number,
    // not even the blank in "54.25 ,10.0". In the last case two readable points remain, one short
    // of the three needed, so the refusal comes after both skip lines.
    const Case cases[] = {
        {"IndexNotANumber", {}, {"PLY/x,54.4,10.2", "PLY/0x1,54.4,10.2"}, 0, 4, {"PLY/x,54.4,10.2", "PLY/0x1,54.4,10.2"},
         nullptr},
        {"TextAfterLatitude", {}, {"PLY/5,54.4N,10.2E"}, 0, 4, {"PLY/5,54.4N,10.2E"}, nullptr},
        {"TooFewLeft", {"PLY/3", "PLY/4"}, {"PLY/x,54.25,10.5", "PLY/4,54.25 ,10.0"}, 2, 0,
         {"PLY/x,54.25,10.5", "PLY/4,54.25 ,10.0"}, kPlyMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempChartFile file(Header(Harbour(c.drop, c.extra)));
        Opened o;
        o.chart = std::make_unique<ChartOrvik>();
        LogRecorder log;
        o.result = o.chart->Init(wxString::FromUTF8(file.path()), PI_HEADER_ONLY);
        std::vector<string> expected;
        for (const string& record : c.records_named) expected.push_back(kSkipped + file.path() + ": " + record);
        if (c.refusal) expected.push_back(c.refusal + file.path());
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(log.messages, expected);
        // The point count is looked at only after a successful open; a refused case carries 0 as a
        // filler that is not compared.
        if (c.result == 0) {
            EXPECT_EQ(o.chart->GetCOVRTablenPoints(0), c.coverage_points);
        }
    }
}

TEST(OpenSequence, UnreadableReferenceRecordsAreSkippedAndTheRestPlaceTheChart) {
    // Both blocks start from the same layout, and each builds its own chart from it, so cutting
    // the references in the second does not touch the first.
    const synthetic::Layout layout;
    {
        synthetic::Chart chart(layout);
        // Wrong positions in records that are skipped must not move it.
        chart.description().extra_lines = {"REF/0x1,300,200,10.0,50.0", "REF/x,0,0,-5,5", "REF/7,100,100,54.4 ,0.0"};
        synthetic::OpenedChart o = synthetic::OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0);
        ASSERT_EQ(o.messages.size(), 3u) << ::testing::PrintToString(o.messages);
        EXPECT_EQ(o.messages[0], kSkipped + o.path() + ": REF/0x1,300,200,10.0,50.0");
        EXPECT_LE(o.chart->GetChartErrorFactor(), 1e-3);
        // A pixel is turned into its true position by the synthetic chart and back by the opened
        // one. Had a skipped record been used as a reference point, its wrong position would pull
        // the result away from (123, 77) by more than the tolerance.
        const auto ll = chart.LatLonAt(123, 77);
        double x = 0, y = 0;
        o.chart->latlong_to_chartpix(ll.first, ll.second, x, y);
        EXPECT_NEAR(x, 123, 0.05);
        EXPECT_NEAR(y, 77, 0.05);
    }
    {
        // One usable point is too few to place the chart.
        synthetic::Chart chart(layout);
        // One good reference stays and the added one has an unreadable index, so the skip is
        // logged first and the failed georeference after it.
        chart.description().references.resize(1);
        chart.description().extra_lines = {"REF/#2,399,299,54.3,10.4"};
        synthetic::OpenedChart o = synthetic::OpenBytes(chart.Bytes());
        EXPECT_EQ(o.result, 2);
        EXPECT_EQ(o.messages, (std::vector<string>{kSkipped + o.path() + ": REF/#2,399,299,54.3,10.4",
                                                   "   Chart File georeference cannot be established on chart " +
                                                       o.path()}));
    }
}

// Three is the lower bound, the counterpart of the TwoPlyPoints failure case.
TEST(OpenSequence, ThreePlyPointsAreEnough) {
    TempChartFile file(Header(Harbour({"PLY/4"})));
    Opened o = Open(file);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.chart->GetCOVRTablenPoints(0), 3);
}

TEST(OpenSequence, DamagedBytesAfterTheHeaderDoNotMatterForHeaderOnlyOpen) {
    TempChartFile file(Header(kHarbour, "\x1A\xFF\xFF garbage \x00\x01"));
    EXPECT_EQ(Open(file).result, 0);
    // The byte \x1A alone ends the header; nothing has to follow it for this kind of open.
    TempChartFile bare(Header(kHarbour, "\x1A"));
    EXPECT_EQ(Open(bare).result, 0);
}

TEST(OpenSequence, ProjectionParameterGoesToReferenceLatitudeOrLongitude) {
    struct Case {
        const char* knp;
        double ref_lat, ref_lon;
    };
    // PP is a latitude for Mercator and a longitude for the other projections listed. The one that
    // does not receive it stays 0, as do both when PP is absent or is not decimal text.
    const Case cases[] = {
        {"KNP/SC=25000,PR=MERCATOR,PP=45.0", 45, 0},
        {"KNP/SC=25000,PR=TRANSVERSE MERCATOR,PP=45.0", 0, 45},
        {"KNP/SC=25000,PR=UTM,PP=45.0", 0, 45},
        {"KNP/SC=25000,PR=POLYCONIC,PP=45.0", 0, 45},
        {"KNP/SC=25000,PR=MERCATOR", 0, 0},
        // Only decimal text is a number: these would give NaN, infinity
        // or a hexadecimal value.
        {"KNP/SC=25000,PR=MERCATOR,PP=nan", 0, 0},
        {"KNP/SC=25000,PR=MERCATOR,PP=inf", 0, 0},
        {"KNP/SC=25000,PR=MERCATOR,PP=0x10", 0, 0},
    };
    for (const Case& c : cases) {
        // The continuation line goes together with KNP; left behind, it would attach to whichever
        // record came before it.
        TempChartFile file(Header(Harbour({"KNP", "    UN"}, {c.knp})));
        Opened o = Open(file);
        ASSERT_EQ(o.result, 0) << c.knp;
        EXPECT_EQ(o.chart->Georef().ReferenceLatitude(), c.ref_lat) << c.knp;
        EXPECT_EQ(o.chart->Georef().ReferenceLongitude(), c.ref_lon) << c.knp;
    }
}

// An unknown projection is not an error: the open succeeds and falls back to projection 1 with a
// single message.
TEST(OpenSequence, UnknownProjectionLogsMessageWithPath) {
    TempChartFile file(Header(Harbour({"KNP", "    UN"}, {"KNP/SC=25000,PR=LAMBERT CONFORMAL CONIC"})));
    Opened o = Open(file);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.chart->GetChartProjection(), 1);
    EXPECT_EQ(o.messages, (std::vector<string>{"   Chart projection is UNKNOWN, assuming Mercator: " + file.path()}));
}

TEST(OpenSequence, DatumShiftMovesCoveragePointsBeforeTheExtent) {
    TempChartFile file(Header(Harbour({}, {"DTM/3.6,-7.2"})));
    Opened o = Open(file);
    ASSERT_EQ(o.result, 0);
    const float* t = o.chart->GetCOVRTableHead(0);
    // DTM values are seconds of arc, so 3.6 becomes 0.001 degrees and -7.2 becomes -0.002. The
    // seconds are held as float, divided as double, and the sum rounded back to float below; the
    // exact comparison depends on following the same rounding steps.
    const double dlat = static_cast<double>(3.6f) / 3600, dlon = static_cast<double>(-7.2f) / 3600;
    const std::vector<float> expected = {
        static_cast<float>(54.5f + dlat),  static_cast<float>(10.0f + dlon), static_cast<float>(54.5f + dlat),
        static_cast<float>(10.5f + dlon),  static_cast<float>(54.25f + dlat), static_cast<float>(10.5f + dlon),
        static_cast<float>(54.25f + dlat), static_cast<float>(10.0f + dlon)};
    EXPECT_EQ(std::vector<float>(t, t + 8), expected);
    // Plain decimal values guard against an error in the sign or unit that the computed
    // expectation might share.
    EXPECT_NEAR(t[0], 54.501, 1e-5);
    EXPECT_NEAR(t[1], 9.998, 1e-5);

    _ExtentPI extent;
    o.chart->GetChartExtent(&extent);
    // The extent comes from the shifted points: the third point gives the south edge, the first
    // the north and west edges, the second the east edge.
    EXPECT_EQ(extent.SLAT, static_cast<double>(expected[4]));
    EXPECT_EQ(extent.WLON, static_cast<double>(expected[1]));
    EXPECT_EQ(extent.NLAT, static_cast<double>(expected[0]));
    EXPECT_EQ(extent.ELON, static_cast<double>(expected[3]));
}

TEST(OpenSequence, HeaderPolynomialsNeedBothPwxAndPwy) {
    const string pwx = "PWX/3,1,2,3,4,5,6,7,8,9,10";
    const string pwy = "PWY/3,1,2,3,4,5,6,7,8,9,10";
    struct Case {
        std::vector<string> extra;
        bool expected;
    };
    // The first number of a record is its order, so "PWY/3" has an order but no coefficients and
    // does not count as present. WPX and WPY do not switch the polynomials on, even as a pair.
    const Case cases[] = {
        {{pwx}, false},
        {{pwy}, false},
        {{pwx, "PWY/3"}, false},  // PWY without coefficients
        {{pwx, pwy}, true},
        {{"WPX/3,1,2", "WPY/3,1,2"}, false},
    };
    for (const Case& c : cases) {
        TempChartFile file(Header(Harbour({}, c.extra)));
        Opened o = Open(file);
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.chart->Georef().UsesHeaderPolynomials(), c.expected) << c.extra.back();
    }
}

TEST(OpenSequence, ResetsCoefficientsAndSizeBeforeReadingTheHeader) {
    // A first open gives the chart a size and coefficients; the second file
    // has neither.
    TempChartFile first(Header(Harbour({"BSB"}, {"BSB/RA=100,100", "WPX/1,9", "WPY/1,0,0,0,0,0,0,0,0,0,0,0,9",
                                                 "PWX/1,0,0,0,0,0,9", "PWY/1,0,0,0,9"})));
    TempChartFile file(Header(Harbour({"BSB"}, {"BSB/NA=x"})));
    // Declared before the chart so that it outlives it and also catches the closing message.
    LogRecorder log;
    ChartOrvik chart;
    ASSERT_EQ(chart.Init(wxString::FromUTF8(first.path()), PI_HEADER_ONLY), 0);
    ASSERT_EQ(chart.GetSize_X(), 100);
    // The first number is the order and not a coefficient: eleven zeros before the 9 in WPY put it
    // at index 11. Checking that each slot is filled first gives the later zero checks meaning,
    // since otherwise they would pass even without a reset.
    ASSERT_EQ(chart.Georef().Records().wpx[0], 9);
    ASSERT_EQ(chart.Georef().Records().wpy[11], 9);
    ASSERT_EQ(chart.Georef().Records().pwx[5], 9);
    ASSERT_EQ(chart.Georef().Records().pwy[3], 9);
    EXPECT_EQ(chart.Init(wxString::FromUTF8(file.path()), PI_HEADER_ONLY), 2);
    EXPECT_EQ(chart.GetSize_X(), 0);
    EXPECT_EQ(chart.GetSize_Y(), 0);
    EXPECT_EQ(chart.Georef().Records().wpx[0], 0);
    EXPECT_EQ(chart.Georef().Records().wpy[11], 0);
    EXPECT_EQ(chart.Georef().Records().pwx[5], 0);
    EXPECT_EQ(chart.Georef().Records().pwy[3], 0);
}

// A path used as a printf-style format would have its %s and %n interpreted and its %% shortened
// to one sign. Three messages are covered: the projection, the point count that then refuses the
// chart, and the closing one.
TEST(OpenSequence, PercentInFileNameIsLoggedLiterally) {
    TempChartFile file(Header(Harbour({"PLY/3", "PLY/4", "KNP"}, {"KNP/PR=LAMBERT"})), "c%s%d%n%%.CAP");
    Opened o = Open(file);
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.messages, (std::vector<string>{"   Chart projection is UNKNOWN, assuming Mercator: " + file.path(),
                                               "   Chart File contains less than 3 PLY points: " + file.path()}));
    // The recorder inside Open ended with that call, so deletion needs a new one.
    LogRecorder log;
    o.chart.reset();
    EXPECT_EQ(log.messages, (std::vector<string>{"ORVIK_PI:  Closing chart " + file.path()}));
}

TEST(OpenSequence, ExtentOfChartAcross180) {
    TempChartFile file(Header(Harbour({"REF", "PLY"}, {"REF/1,0,0,50,170", "REF/2,1000,0,50,-170",
                                                      "REF/3,1000,800,40,-170", "REF/4,0,800,40,170",
                                                      "PLY/1,50,170", "PLY/2,50,-170", "PLY/3,40,-170",
                                                      "PLY/4,40,170"})));
    Opened o = Open(file);
    ASSERT_EQ(o.result, 0);
    _ExtentPI extent;
    EXPECT_TRUE(o.chart->GetChartExtent(&extent));
    EXPECT_EQ(extent.WLON, 170.0);
    // The east edge is given as -170 + 360 = 190, which keeps it greater than the west edge of 170
    // and the width at 20 degrees.
    EXPECT_EQ(extent.ELON, 190.0);
    EXPECT_EQ(extent.SLAT, 40.0);
    EXPECT_EQ(extent.NLAT, 50.0);
}

TEST(OpenSequence, ClosingMessageOnlyForChartsWhoseFileOpened) {
    TempChartFile good(Header(kHarbour));
    // This file opens but its header is refused for lack of polygon points, so the closing message
    // depends on the file having been opened and not on the result of Init.
    TempChartFile bad(Header(Harbour({"PLY"})));
    {
        Opened o = Open(good);
        ASSERT_EQ(o.result, 0);
        LogRecorder log;
        o.chart.reset();
        EXPECT_EQ(log.messages, (std::vector<string>{"ORVIK_PI:  Closing chart " + good.path()}));
    }
    {
        Opened o = Open(bad);
        ASSERT_EQ(o.result, 2);
        LogRecorder log;
        o.chart.reset();
        EXPECT_EQ(log.messages, (std::vector<string>{"ORVIK_PI:  Closing chart " + bad.path()}));
    }
}

// ---- robustness ------------------------------------------------------------

TEST(OpenRobustness, HeaderCutAtEveryOffsetFailsCleanly) {
    const string full = Header(kHarbour);
    const size_t terminator = full.find('\x1A');
    TempChartFile file("");
    // Each prefix of the file is tried, from empty up to one byte short of the whole. A cut at the
    // terminator's offset leaves that byte out and still fails; one byte more includes it and the
    // open succeeds, whatever is missing behind it.
    for (size_t cut = 0; cut < full.size(); cut++) {
        file.Write(full.substr(0, cut));
        wxLogNull quiet;  // outlives the chart, whose deletion logs
        ChartOrvik chart;
        const int result = chart.Init(wxString::FromUTF8(file.path()), PI_HEADER_ONLY);
        EXPECT_EQ(result, cut <= terminator ? 2 : 0) << "cut at " << cut;
    }
}

TEST(OpenRobustness, LongLinesNulBytesAndAbsurdNumbers) {
    std::vector<string> lines = Harbour({"BSB"});
    lines.insert(lines.begin(), "BSB/NA=" + string(5000, 'L') + ",NU=1");
    lines.push_back("BSB/RA=99999999999,5");
    // The length of 8 keeps both zero bytes in the line; without it the text would end after
    // "OST/1".
    lines.push_back(string("OST/1\0\x01\0", 8));
    lines.push_back("KNP/SK=1e999999,SC=-99999999999999999999");
    // Longitude -1e30 is absurd but finite in single precision, and latitude 45 lies between the
    // poles, so the record does not cause the chart to be refused.
    lines.push_back("REF/99999999999,99999999999,-99999999999,45,-1e30");
    lines.push_back("WPX/99999999999," + string(4500, '9'));
    lines.push_back("ECR/3,99999999999,-99999999999");
    lines.push_back("DAY/99999999999,1,2,3");
    lines.push_back(string(12000, ','));
    TempChartFile file(Header(lines));
    Opened o = Open(file);
    ASSERT_EQ(o.result, 0);
    // The name of 5000 letters is cut to 73 characters.
    EXPECT_EQ(o.chart->GetName(), wxString(string(73, 'L')));
    // Whole numbers too large for an int stop at its maximum instead of wrapping: 99999999999
    // reads as 2147483647 here, in the region offset and in the polynomial order.
    EXPECT_EQ(o.chart->GetSize_X(), 2147483647);
    EXPECT_EQ(o.chart->GetSize_Y(), 5);
    EXPECT_EQ(o.chart->Header().region3_offset, 2147483647);
    EXPECT_EQ(o.chart->Georef().Records().wpx_order, 2147483647);
}

TEST(OpenRobustness, ScrambledHeadersDoNotCrash) {
    const string full = Header(kHarbour);
    // The fixed seed makes every run produce the same scrambles, so a failure can be repeated.
    // Unsigned arithmetic wraps by definition, and the shift discards the lowest bits, which
    // repeat quickly in this type of generator.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    TempChartFile file("");
    int opened = 0;
    for (int round = 0; round < 300; round++) {
        string bytes = full;
        const int flips = 1 + static_cast<int>(next() % 8);
        // Between one and eight writes are made, but they may hit the same position or store the
        // byte already there, so fewer bytes can differ. Since C++17 the right side is evaluated
        // first, so the value is drawn before the position.
        for (int i = 0; i < flips; i++) bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
        file.Write(bytes);
        wxLogNull quiet;  // outlives the chart, whose deletion logs
        ChartOrvik chart;
        const int result = chart.Init(wxString::FromUTF8(file.path()), PI_HEADER_ONLY);
        ASSERT_TRUE(result == 0 || result == 2);
        if (result == 0) {
            opened++;
            // Whatever the damage, a successful open has to leave one coverage table with at least
            // three points and a positive size.
            ASSERT_EQ(chart.GetCOVREntries(), 1);
            ASSERT_GE(chart.GetCOVRTablenPoints(0), 3);
            ASSERT_GT(chart.GetSize_X(), 0);
            ASSERT_GT(chart.GetSize_Y(), 0);
        }
    }
    EXPECT_GT(opened, 0);  // some scrambles miss every record that matters
}

}  // namespace

namespace {

// A header-only open reads no line, so it leaves the file unopened for its
// lines; a full open, and any open of a chart object opened before, opens it.
TEST(OpenSequence, OnlyAnOpenThatReadsLinesOpensTheFileForThem) {
    TempChartFile file(Header(kHarbour));
    const wxString path = wxString::FromUTF8(file.path());
    ChartOrvik chart;
    wxLogNull quiet;
    ASSERT_EQ(chart.Init(path, PI_HEADER_ONLY), 0);
    EXPECT_EQ(chart.Raster().File(), nullptr);
    // The header alone has no raster: the full open fails after opening it.
    EXPECT_EQ(chart.Init(path, 0), 2);
    ASSERT_NE(chart.Raster().File(), nullptr);
    EXPECT_TRUE(chart.Raster().File()->IsOk());
    // Kept only for its address: the next Init replaces the object, so this pointer must not be
    // followed afterwards.
    const RasterFile* before = chart.Raster().File();
    // A header-only open succeeds on the same object even after the failed full one.
    ASSERT_EQ(chart.Init(path, PI_HEADER_ONLY), 0);
    EXPECT_NE(chart.Raster().File(), nullptr);
    EXPECT_NE(chart.Raster().File(), before);  // opened afresh
}

}  // namespace
