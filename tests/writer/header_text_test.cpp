// The header text: records, numbers, line endings and continuation lines.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "chart_reading.h"
#include "writer/chart_writer.h"
#include "writer/header_text.h"

namespace {

using namespace orvik::writer;

// Builds small charts in memory, reads their headers back with chart_reading::ReadHeader and
// compares the logical records or the raw header bytes. The picture is a fixed 4 x 3, so the size
// field reads RA=4,3 throughout, and tests vary the description or the write options instead.
// Records serves the tests that care about content; those about line endings and wrapping build
// the bytes themselves and inspect the text up to header.end. FullDescription is the valid
// starting point that several tests alter.
ChartImage SmallImage() {
  ChartImage image;
  image.width = 4;
  image.height = 3;
  image.indices.assign(12, 1);
  return image;
}

ChartDescription FullDescription() {
  ChartDescription d;
  d.name = "Orvik Sound";
  d.number = "4711";
  d.scale = 80000;
  d.projection = "TRANSVERSE MERCATOR";
  d.projection_parameter = -123.5;
  d.datum = "NAD83";
  d.soundings_datum = "MEAN LOWER LOW WATER";
  d.depth_units = "FATHOMS";
  d.skew = 0.25;
  d.edition_date = "11/14/1994";
  d.se = "70";
  d.references = {{0, 0, 48.5, -123.25}, {3, 2, 48.25, -123.0}};
  d.coverage = {{48.5, -123.25}, {48.5, -123.0}, {48.25, -123.0}};
  d.dtm = DatumShift{3.6, -7.2};
  d.cph = 0.125;
  // The second coefficient is small enough that common number formatting would give -2.5e-06; the
  // header must hold -0.0000025.
  d.wpx = Polynomial{2, {1.5, -0.0000025}};
  // A polynomial without coefficients must become PWY/1, with no comma after the order.
  d.pwy = Polynomial{1, {}};
  // The expected file order is RGB, DAY, PRG, which is neither the order of these assignments nor
  // alphabetical, so the writer has to impose it.
  d.palettes["DAY"] = {{1, 10, 20, 30}};
  d.palettes["RGB"] = {{1, 255, 255, 255}, {2, 0, 0, 128}};
  d.palettes["PRG"] = {{1, 1, 2, 3}};
  return d;
}

std::vector<std::string> Records(const ChartDescription& d,
                                 const WriteOptions& options = {}) {
  std::string error;
  const std::vector<uint8_t> bytes =
      BuildChartBytes(d, SmallImage(), options, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  const chart_reading::Header header = chart_reading::ReadHeader(bytes);
  EXPECT_TRUE(header.terminated);
  return header.records;
}

TEST(HeaderText, HoldsEveryRecordInOrder) {
  // Comparing whole vectors makes a missing, extra or swapped record fail. REF and PLY numbers
  // count from 1, and -123.0 is expected as -123 without a trailing fraction.
  const std::vector<std::string> expected = {
      "BSB/NA=Orvik Sound,NU=4711,RA=4,3",
      "KNP/SC=80000,GD=NAD83,SD=MEAN LOWER LOW WATER,UN=FATHOMS,SK=0.25,"
      "PP=-123.5,PR=TRANSVERSE MERCATOR",
      "CED/SE=70,ED=11/14/1994",
      "RGB/1,255,255,255",
      "RGB/2,0,0,128",
      "DAY/1,10,20,30",
      "PRG/1,1,2,3",
      "REF/1,0,0,48.5,-123.25",
      "REF/2,3,2,48.25,-123",
      "PLY/1,48.5,-123.25",
      "PLY/2,48.5,-123",
      "PLY/3,48.25,-123",
      "DTM/3.6,-7.2",
      "CPH/0.125",
      "WPX/2,1.5,-0.0000025",
      "PWY/1",
  };
  EXPECT_EQ(Records(FullDescription()), expected);
}

TEST(HeaderText, LeavesOutWhatIsNotGiven) {
  // An empty description still yields the size, because that comes from the picture and not from
  // the description.
  EXPECT_EQ(Records(ChartDescription{}),
            std::vector<std::string>{"BSB/RA=4,3"});
  ChartDescription d;
  d.scale = 0;  // an explicit 0 is written, unlike an absent scale
  d.edition_date = "garbage";
  EXPECT_EQ(Records(d), (std::vector<std::string>{"BSB/RA=4,3", "KNP/SC=0",
                                                  "CED/ED=garbage"}));
}

TEST(HeaderText, ExtraLinesFollowRecordsAndPrecedeTheRegionRecord) {
  ChartDescription d;
  d.extra_lines = {"VER/3.0", "ECR/3,1,2", "odd , line"};
  WriteOptions options;
  options.index_mode = IndexMode::kRegion3;
  const std::vector<std::string> records = Records(d, options);
  // One BSB record, the three extra lines and the writer's region record. The caller's own ECR/3
  // line must neither replace nor suppress the last one.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1], "VER/3.0");
  EXPECT_EQ(records[2], "ECR/3,1,2");
  EXPECT_EQ(records[3], "odd , line");
  EXPECT_EQ(records[4].substr(0, 6), "ECR/3,");
}

TEST(HeaderText, NumbersReadBackExactlyWithoutExponents) {
  // 1e-7 and 1e21 are values that shortest or general formatting tends to write with an exponent,
  // so they are spelled out in full here.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},           {45.0, "45"},         {-0.5, "-0.5"},
      {1e-7, "0.0000001"},  {48.123456789, "48.123456789"},
      {1e21, "1000000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text);

  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    // The power runs from -12 to 7, so magnitudes range from tiny fractions up to about 1e13. The
    // cast comes before the subtraction because rng() is unsigned and 0 - 12 would wrap.
    const double v = any(rng) * std::pow(10.0, static_cast<int>(rng() % 20) - 12);
    const std::string text = FormatNumber(v);
    ASSERT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    double back = 0;
    // from_chars ignores the locale and rounds correctly, so exact equality below shows that
    // FormatNumber wrote enough digits.
    std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(back, v) << text;
  }
}

// A locale with a decimal comma must not leak into the file.
TEST(HeaderText, DecimalPointWhateverTheLocale) {
  // The string is copied because a later setlocale call may overwrite the storage the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  // setlocale covers the C functions; the global std::locale is what newly made C++ streams pick
  // up. Both are switched so that either way of formatting would show a comma.
  const std::locale saved_global = std::locale::global(std::locale(german));
  const std::vector<std::string> records = Records(FullDescription());
  // Both locales are restored before the assertions, so a failing ASSERT cannot leave later tests
  // running under German settings.
  std::locale::global(saved_global);
  std::setlocale(LC_ALL, saved.c_str());
  ASSERT_GE(records.size(), 8u);
  EXPECT_EQ(records[7], "REF/1,0,0,48.5,-123.25");
  EXPECT_EQ(records[12], "DTM/3.6,-7.2");
}

TEST(HeaderText, EveryPhysicalLineUsesTheChosenEnding) {
  const struct {
    LineEnding ending;
    std::string text;
  } cases[] = {{LineEnding::kCrLf, "\r\n"},
               {LineEnding::kLf, "\n"},
               {LineEnding::kCr, "\r"}};
  for (const auto& c : cases) {
    WriteOptions options;
    options.line_ending = c.ending;
    std::string error;
    const std::vector<uint8_t> bytes =
        BuildChartBytes(FullDescription(), SmallImage(), options, &error);
    const chart_reading::Header header = chart_reading::ReadHeader(bytes);
    const std::string text(bytes.begin(), bytes.begin() + header.end);
    std::string rebuilt;
    // Joining the records with the chosen ending must reproduce the header byte for byte. A mixed
    // ending, a stray byte or a wrapped record would make the two texts differ.
    for (const std::string& record : header.records) rebuilt += record + c.text;
    EXPECT_EQ(text, rebuilt);
  }
}

TEST(HeaderText, WrapsLongRecordsOntoContinuationLines) {
  ChartDescription d = FullDescription();
  // A break after this comma would start the continuation with the value's own blank behind the
  // four of the indent, which the check of line[4] below refuses.
  d.soundings_datum = "MEAN LOWER LOW WATER, SPRINGS";  // no break after ","
  d.wpx = Polynomial{3, {1.5, -2.25, 3.125, 4.0625, 5.5, 6.75, 7.875, 8.5,
                         9.25, 10.125, 11.5, 12.75}};
  // The reader joins continuation lines, so wrapping must leave the logical records equal to
  // these.
  const std::vector<std::string> unwrapped = Records(d);

  for (LineEnding ending : {LineEnding::kCrLf, LineEnding::kLf, LineEnding::kCr}) {
    WriteOptions options;
    options.wrap_width = 24;
    options.line_ending = ending;
    std::string error;
    const std::vector<uint8_t> bytes =
        BuildChartBytes(d, SmallImage(), options, &error);
    const chart_reading::Header header = chart_reading::ReadHeader(bytes);
    EXPECT_EQ(header.records, unwrapped);

    // Physical lines: continuations start with four blanks, and only a line
    // holding a single unbreakable piece is longer than the width.
    const std::string text(bytes.begin(), bytes.begin() + header.end);
    const std::string eol = LineEndingText(ending);
    int continuations = 0;
    // Each pass takes one physical line and moves past its ending; a last line without an ending
    // fails the ASSERT.
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find(eol, start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      if (line[0] == ' ') {
        ++continuations;
        EXPECT_EQ(line.compare(0, 4, "    "), 0);
        EXPECT_NE(line[4], ' ');
      }
      // Over-long lines are allowed when nothing in them could be split. The indent plus SD=MEAN
      // LOWER LOW WATER, SPRINGS is already 36 characters, and its inner comma is followed by a
      // blank. A comma at the very end of the line is not looked at, as the break is already
      // there.
      if (line.size() > 24) {
        // A comma followed by something other than a blank could have been
        // a break.
        for (size_t i = 0; i + 1 < line.size(); ++i)
          EXPECT_FALSE(line[i] == ',' && line[i + 1] != ' ') << line;
      }
      start = end + eol.size();
    }
    // Without this the checks above would pass even if nothing had been wrapped.
    EXPECT_GT(continuations, 0);
  }
}

TEST(HeaderText, RefusesTextThatWouldBreakTheHeader) {
  const struct {
    const char* what;
    void (*spoil)(ChartDescription&);
  } cases[] = {
      {"CR in name", [](ChartDescription& d) { d.name = "A\rB"; }},
      {"LF in number", [](ChartDescription& d) { d.number = "1\n2"; }},
      {"Ctrl-Z in datum", [](ChartDescription& d) { d.datum = "WGS\x1A"; }},
      {"0xFF in units", [](ChartDescription& d) { d.depth_units = "M\xFF"; }},
      {"blank in edition date",
       [](ChartDescription& d) { d.edition_date = "1 May 2001"; }},
      {"unknown palette tag",
       [](ChartDescription& d) { d.palettes["XYZ"] = {{1, 0, 0, 0}}; }},
      {"latitude not finite",
       [](ChartDescription& d) { d.coverage[0].lat = NAN; }},
      {"coefficient not finite",
       [](ChartDescription& d) { d.wpx->coefficients[0] = INFINITY; }},
      {"record longer than a reader keeps",
       [](ChartDescription& d) { d.name.assign(4000, 'N'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils a fresh full copy, so one case cannot affect the next. An empty description
    // would not do, because some cases reach into coverage[0] and the wpx coefficients.
    ChartDescription d = FullDescription();
    c.spoil(d);
    std::string error;
    EXPECT_TRUE(BuildChartBytes(d, SmallImage(), WriteOptions{}, &error).empty());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
