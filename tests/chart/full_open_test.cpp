// The raster stage of a full open: the bytes after the header, the colour bit
// depth, the two kinds of line index, the line checks, the depth unit, the
// datum row and the state of a chart that is ready to render.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/synthetic_charts.h"

namespace {

using orvik::writer::ChartLayout;
using orvik::writer::IndexMode;
using orvik::writer::Terminator;
using orvik::writer::WriteOptions;
using synthetic::OpenBytes;
using synthetic::OpenedChart;

const std::string kRllCorrupt = "   Chart File RLL data corrupt on chart ";
const std::string kDepthUnsupported = "   Chart File color bit depth not supported on chart ";
const std::string kSizeLimit = "   Chart File size exceeds the supported limit on chart ";
const std::string kEcr3Corrupt = "   Chart File ECR3 region corrupt on chart ";
const std::string kEcr3Length = "   ORVIK_PI: Warning:  ECR3 region length inconsistent: ";
const std::string kNoRgb = "   Chart File has no RGB palette on chart ";
const std::string kPostInitCorrupt = "   Chart File corrupt in PostInit() on chart ";
const std::string kBufferTooSmall = "   ifs_bufsize too small PostInit() on chart ";

// A small Mercator chart: 64 x 48 pixels, 3 x 3 reference points.
synthetic::Chart SmallChart() {
    synthetic::Layout layout;
    layout.width = 64;
    layout.height = 48;
    layout.metres_per_pixel = 100;
    return synthetic::Chart(layout);
}

void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<uint8_t>(v);
}

// Position of line i's entry in a trailing index.
size_t TrailingEntry(const ChartLayout& layout, int i) { return static_cast<size_t>(layout.index_offset) + 4 * i; }

void ExpectRefused(const OpenedChart& o, const std::string& message) {
    EXPECT_EQ(o.result, 2);
    EXPECT_TRUE(o.Logged(message + o.path())) << "expected: " << message << "\nlogged: " << ::testing::PrintToString(o.messages);
    EXPECT_FALSE(o.chart->IsReadyToRender());
}

void ExpectOpened(const OpenedChart& o) {
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.chart->IsReadyToRender());
}

// Rewrites the numbers of the "ECR/3,offset,length" record in place, keeping
// the width of each field (leading zeros), so that nothing else moves.
void RewriteRegionRecord(std::vector<uint8_t>& bytes, long long offset, long long length) {
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("ECR/3,");
    ASSERT_NE(at, std::string::npos);
    const size_t first = at + 6;
    const size_t comma = text.find(',', first);
    size_t end = comma + 1;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) end++;
    const int w1 = static_cast<int>(comma - first);
    const int w2 = static_cast<int>(end - comma - 1);
    char field[64];
    snprintf(field, sizeof field, "%0*lld,%0*lld", w1, offset, w2, length);
    ASSERT_EQ(std::string(field).size(), end - first) << "new numbers need more digits";
    for (size_t i = 0; i < end - first; i++) bytes[first + i] = static_cast<uint8_t>(field[i]);
}

TEST(RasterStageTerminator, BothTerminatorsOpen) {
    for (Terminator t : {Terminator::kShort, Terminator::kLong}) {
        WriteOptions options;
        options.terminator = t;
        OpenedChart o = OpenBytes(SmallChart().Bytes(options));
        ExpectOpened(o);
        EXPECT_TRUE(o.messages.empty());
    }
}

TEST(RasterStageTerminator, CarriageReturnWithoutSecondEndByteIsRefused) {
    ChartLayout layout;
    std::vector<uint8_t> bytes = SmallChart().Bytes({}, &layout);
    // 1A 00 becomes 1A 0D 0A 00.
    ASSERT_EQ(bytes[layout.header_size], 0x1A);
    ASSERT_EQ(bytes[layout.header_size + 1], 0x00);
    bytes.insert(bytes.begin() + layout.header_size + 1, {0x0D, 0x0A});
    ExpectRefused(OpenBytes(bytes), kRllCorrupt);
}

TEST(RasterStageBitDepth, DepthsOutsideOneToSevenAreRefused) {
    for (uint8_t depth : {uint8_t{0}, uint8_t{8}, uint8_t{0xFF}}) {
        ChartLayout layout;
        std::vector<uint8_t> bytes = SmallChart().Bytes({}, &layout);
        bytes[layout.depth_offset] = depth;
        OpenedChart o = OpenBytes(bytes);
        ExpectRefused(o, kDepthUnsupported);
        EXPECT_EQ(o.chart->Raster().Depth(), static_cast<int8_t>(depth));
    }
}

TEST(RasterStageBitDepth, DepthsOneAndSevenOpen) {
    for (int depth : {1, 7}) {
        synthetic::Chart chart = SmallChart();
        for (uint8_t& index : chart.image().indices) index = 1;  // fits one bit
        WriteOptions options;
        options.depth = depth;
        OpenedChart o = OpenBytes(chart.Bytes(options));
        ExpectOpened(o);
        EXPECT_EQ(o.chart->Raster().Depth(), depth);
    }
}

TEST(RasterStageSize, DimensionsAboveTheLimitAreRefused) {
    const std::string bytes = synthetic::AsString(SmallChart().Bytes());
    for (const char* replacement : {"RA=1000001,48", "RA=64,1000001"}) {
        std::string patched = bytes;
        const size_t at = patched.find("RA=64,48");
        ASSERT_NE(at, std::string::npos);
        patched.replace(at, 8, replacement);
        ExpectRefused(OpenBytes(patched), kSizeLimit);
    }
}

TEST(RasterStagePalette, ChartWithoutRgbPaletteIsRefused) {
    synthetic::Chart chart = SmallChart();
    chart.description().palettes["DAY"] = chart.description().palettes["RGB"];
    chart.description().palettes.erase("RGB");
    ExpectRefused(OpenBytes(chart.Bytes()), kNoRgb);
}

TEST(RasterStageTrailingIndex, LayoutAndBuffersAfterOpen) {
    ChartLayout layout;
    OpenedChart o = OpenBytes(SmallChart().Bytes({}, &layout));
    ExpectOpened(o);
    const ChartOrvik& c = *o.chart;
    EXPECT_EQ(c.Raster().Reader().BufferSize(), 4 * 64);
    const LineIndex& index = c.Raster().Index();
    ASSERT_EQ(index.Lines(), 48);
    for (int i = 0; i < 48; i++) EXPECT_EQ(index.Offset(i), layout.line_offsets[i]) << "line " << i;
    EXPECT_EQ(index.Offset(48), layout.index_offset);
    EXPECT_EQ(index.HeadSize(), 0);
    EXPECT_EQ(index.Head(0), nullptr);
    EXPECT_TRUE(c.Raster().Cache().Exists());
    EXPECT_FALSE(c.Palettes().BgrOrder());
}

TEST(RasterStageTrailingIndex, FileTooShortForItsIndexIsRefused) {
    // A header that claims 100000 lines over a file of a few kilobytes.
    std::string bytes = synthetic::AsString(SmallChart().Bytes());
    const size_t at = bytes.find("RA=64,48");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "RA=64,100000");
    ExpectRefused(OpenBytes(bytes), kPostInitCorrupt);
}

TEST(RasterStageLineChecks, OneScanLineIsNotChecked) {
    // Reference points keep their 64 x 48 layout; the raster is one line,
    // whose offset is one no seek could reach.
    for (int height : {1, 2}) {
        synthetic::Chart chart = SmallChart();
        chart.image().height = height;
        chart.image().indices.resize(static_cast<size_t>(64) * height);
        ChartLayout layout;
        std::string text = synthetic::AsString(chart.Bytes({}, &layout));
        std::vector<uint8_t> bytes(text.begin(), text.end());
        PutBigEndian32(bytes, TrailingEntry(layout, 0), 0x80000000u);
        OpenedChart o = OpenBytes(bytes);
        if (height == 1) {
            ExpectOpened(o);
        } else {
            ExpectRefused(o, kPostInitCorrupt);
        }
    }
}

TEST(RasterStageLineChecks, LineOffsetBeforeTheFileStartIsRefusedWithoutSeeking) {
    // 0xFFFFFFFF reads as −1, the stream's own "invalid offset" (found by
    // fuzzing: the stream asserted on it).
    ChartLayout layout;
    std::string text = synthetic::AsString(SmallChart().Bytes({}, &layout));
    std::vector<uint8_t> bytes(text.begin(), text.end());
    PutBigEndian32(bytes, TrailingEntry(layout, 0), 0xFFFFFFFFu);
    ExpectRefused(OpenBytes(bytes), kPostInitCorrupt);
}

TEST(RasterStageLineChecks, LongLastLinePassesLongLineElsewhereFails) {
    ChartLayout layout;
    const std::vector<uint8_t> base = SmallChart().Bytes({}, &layout);
    const int n = 48;
    // Lines 1 .. n-1 share one offset: every line but the last has length 0
    // (equal consecutive offsets), and the last runs to the end of the raster,
    // far beyond 4 x width.
    {
        std::vector<uint8_t> bytes = base;
        for (int i = 1; i < n; i++) PutBigEndian32(bytes, TrailingEntry(layout, i), layout.line_offsets[1]);
        ASSERT_GT(layout.index_offset - layout.line_offsets[1], 4 * 64);
        OpenedChart o = OpenBytes(bytes);
        ExpectOpened(o);
        EXPECT_TRUE(o.messages.empty());
    }
    // The same long stretch ending one line earlier: line n-2 is too long.
    {
        std::vector<uint8_t> bytes = base;
        for (int i = 1; i < n - 1; i++) PutBigEndian32(bytes, TrailingEntry(layout, i), layout.line_offsets[1]);
        ASSERT_GT(layout.line_offsets[n - 1] - layout.line_offsets[1], 4 * 64);
        ExpectRefused(OpenBytes(bytes), kBufferTooSmall);
    }
}

TEST(RasterStageLineChecks, LineEndingBeforeItStartsIsRefused) {
    ChartLayout layout;
    std::vector<uint8_t> bytes = SmallChart().Bytes({}, &layout);
    PutBigEndian32(bytes, TrailingEntry(layout, 5), layout.line_offsets[4] - 1);
    ExpectRefused(OpenBytes(bytes), kPostInitCorrupt);
}

TEST(RasterStageLineChecks, OffsetsPastTheEndOfTheFileAreNotRefused) {
    // Wide enough that the line before the moved ones stays within 4 x width.
    synthetic::Layout wide;
    wide.width = 256;
    wide.height = 48;
    wide.metres_per_pixel = 100;
    ChartLayout layout;
    std::vector<uint8_t> bytes = synthetic::Chart(wide).Bytes({}, &layout);
    // The last two lines start past the end; line 46 is still sought to.
    const uint32_t beyond = static_cast<uint32_t>(bytes.size()) + 10;
    ASSERT_LT(beyond - layout.line_offsets[45], 4u * 256);
    for (int i = 46; i < 48; i++) PutBigEndian32(bytes, TrailingEntry(layout, i), beyond);
    ExpectOpened(OpenBytes(bytes));
}

TEST(RasterStageRegion3, RegionSuppliesIndexAndHeads) {
    WriteOptions options;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = 3;
    ChartLayout layout;
    OpenedChart o = OpenBytes(SmallChart().Bytes(options, &layout));
    ExpectOpened(o);
    EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);  // padded to 12 N + 8
    EXPECT_EQ(layout.region_length, 12 * 48 + 8);
    const ChartOrvik& c = *o.chart;
    const LineIndex& index = c.Raster().Index();
    EXPECT_EQ(index.HeadSize(), 3);
    ASSERT_EQ(index.Heads().size(), 3u * 48);
    ASSERT_EQ(index.Lines(), 48);
    for (int i = 0; i < 48; i++) EXPECT_EQ(index.Offset(i), layout.line_offsets[i]);
    EXPECT_EQ(index.Offset(48), c.Header().region3_offset);
}

TEST(RasterStageRegion3, WrongLengthWarnsAndOpens) {
    WriteOptions options;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = 2;
    options.pad_region = false;  // 4 N + 4 + 2 N bytes
    ChartLayout layout;
    OpenedChart o = OpenBytes(SmallChart().Bytes(options, &layout));
    ASSERT_NE(layout.region_length, 12 * 48 + 8);
    ExpectOpened(o);
    EXPECT_TRUE(o.Logged(kEcr3Length + o.path()));
}

TEST(RasterStageRegion3, TrailingIndexIsNeverRead) {
    // Bytes appended to the file form a "trailing index" of descending
    // offsets, which the line checks would refuse if they were read.
    std::vector<uint8_t> tail;
    for (int i = 0; i < 48; i++) {
        const uint32_t v = 900000u - 10u * i;
        tail.insert(tail.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    }
    tail.insert(tail.end(), 4, 0);

    WriteOptions region;
    region.index_mode = IndexMode::kRegion3;
    std::vector<uint8_t> with_region = SmallChart().Bytes(region);
    with_region.insert(with_region.end(), tail.begin(), tail.end());
    OpenedChart o = OpenBytes(with_region);
    ExpectOpened(o);

    // The same damage to a chart that uses the trailing index is refused.
    std::vector<uint8_t> trailing = SmallChart().Bytes();
    trailing.insert(trailing.end(), tail.begin(), tail.end());
    ExpectRefused(OpenBytes(trailing), kPostInitCorrupt);
}

TEST(RasterStageRegion3, CorruptRegionsAreRefused) {
    const int n = 48, width = 64;
    WriteOptions options;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = 2;
    options.pad_region = false;
    ChartLayout layout;
    const std::vector<uint8_t> base = SmallChart().Bytes(options, &layout);
    const long long offset = layout.index_offset;
    const long long length = layout.region_length;
    ASSERT_EQ(length, 4 * n + 4 + 2 * n);
    const size_t head_field = static_cast<size_t>(offset) + 4 * n;

    struct Case {
        const char* what;
        long long offset, length;
        long long head_size;  // < 0x100000000: written into the head-size field
    };
    const Case cases[] = {
        {"region reaches past the end of the file", offset + 1, length, 2},
        {"region shorter than the offsets and the head size", offset, 4 * n + 3, 2},
        {"region one byte short of its head bytes", offset, length - 1, 2},
        {"negative head size", offset, length, 0xFFFFFFFFLL},
        {"head size above 4 x width", offset, length, 4 * width + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = base;
        RewriteRegionRecord(bytes, c.offset, c.length);
        PutBigEndian32(bytes, head_field, static_cast<uint32_t>(c.head_size));
        ExpectRefused(OpenBytes(bytes), kEcr3Corrupt);
    }
    // Head size of exactly 4 x width is allowed when the region holds it.
    {
        WriteOptions big = options;
        big.head_size = 4 * width;
        big.pad_region = true;
        ExpectOpened(OpenBytes(SmallChart().Bytes(big)));
    }
}

TEST(PostInitDepthUnits, UnitTextGivesUnitId) {
    struct Case {
        const char* text;
        int id;
    };
    const Case cases[] = {
        {"FEET", 1},           {"feet", 1},         {"METERS", 2},           {"METRES", 2},
        {"FATHOMS", 3},        {"FATHOMS AND FEET", 3}, {"Fathoms and Feet", 3}, {"TENTHS OF METERS", 2},
        {"DECIMETRES", 0},     {"FEET AND INCHES", 0},  {"", 0},
    };
    for (const Case& c : cases) {
        synthetic::Chart chart = SmallChart();
        chart.description().depth_units = c.text;
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << c.text;
        EXPECT_EQ(static_cast<int>(o.chart->GetDepthUnitId()), c.id) << '"' << c.text << '"';
    }
}

TEST(PostInitDatum, DatumNameGivesRow) {
    struct Case {
        const char* name;
        int row;
    };
    // The header's value is trimmed, so the one name of the table that ends
    // in a blank is found without it.
    const Case cases[] = {{"WGS 84", 100}, {"WGS84", -1}, {"NAD27 CONUS", 61}, {"", -1}, {"Astro Beacon  E ", 8}};
    for (const Case& c : cases) {
        synthetic::Chart chart = SmallChart();
        chart.description().datum = c.name;
        OpenedChart o = OpenBytes(chart.Bytes());
        ASSERT_EQ(o.result, 0) << c.name;
        EXPECT_EQ(o.chart->Georef().DatumIndex(), c.row) << '"' << c.name << '"';
    }
}

TEST(PostInitOffsets, OffsetsAfterOpenComeFromDtmWhateverTheDatum) {
    for (const char* datum : {"WGS 84", "WGS84", "NAD27 CONUS"}) {
        synthetic::Chart chart = SmallChart();
        chart.description().datum = datum;
        chart.description().dtm = orvik::writer::DatumShift{1.5, -3.75};
        OpenedChart o = OpenBytes(chart.Bytes());
        ExpectOpened(o);
        EXPECT_DOUBLE_EQ(o.chart->Georef().LatOffset(), -1.5 / 3600) << datum;
        EXPECT_DOUBLE_EQ(o.chart->Georef().LonOffset(), 3.75 / 3600) << datum;
    }
}

// A datum named as charts commonly write it is the table's datum; a name
// that means nothing, on a chart that gives no shift of its own, is said,
// in the log and in the chart's extra information.
TEST(PostInitDatum, CommonNamesAreKnownAndAnUnknownOneIsSaid) {
    const std::string kUnknown = "   Chart datum is UNKNOWN, positions may be off by its shift, on chart ";
    const std::string kUnknownInfo = "---<<< Warning:  Chart datum unknown, positions may be off. >>>---";
    // A chart off Cape Cod, where NAD27 lies some 47 m from WGS 84.
    auto cape_cod = [](const char* datum, bool dtm) {
        synthetic::Layout l;
        l.centre_lat = 41.7;
        l.centre_lon = -70.0;
        l.projection_parameter = 41.7;
        l.metres_per_pixel = 5;
        synthetic::Chart chart(l);
        chart.description().datum = datum;
        if (dtm) chart.description().dtm = orvik::writer::DatumShift{0.4, -1.6};
        return chart;
    };
    auto pixel_at = [](ChartOrvik& chart) {
        double x = 0, y = 0;
        EXPECT_TRUE(chart.PositionToPixel(41.7, -70.0, &x, &y));
        return std::pair<double, double>{x, y};
    };
    auto known = [](ChartOrvik& chart) {
        OrvikChartGeoreference g{};
        g.size = sizeof g;
        return chart.DescribeGeoreference(&g) && g.datum_known == 1;
    };
    OpenedChart exact = OpenBytes(cape_cod("NAD27 CONUS", false).Bytes());
    OpenedChart wgs84 = OpenBytes(cape_cod("WGS 84", false).Bytes());
    ASSERT_EQ(exact.result, 0);
    ASSERT_EQ(wgs84.result, 0);
    const auto nad27_pixel = pixel_at(*exact.chart);
    // 5 m of Mercator a pixel, 3.7 m on the ground: NAD27 lies about 47 m
    // from WGS 84 there.
    const double metres = 5 * std::cos(41.7 * M_PI / 180) * std::hypot(nad27_pixel.first - pixel_at(*wgs84.chart).first,
                                         nad27_pixel.second - pixel_at(*wgs84.chart).second);
    EXPECT_NEAR(metres, 47, 5);
    for (const char* alias : {"NAD27", "NORTH AMERICAN 1927", "nad 27"}) {
        SCOPED_TRACE(alias);
        OpenedChart o = OpenBytes(cape_cod(alias, false).Bytes());
        ASSERT_EQ(o.result, 0);
        EXPECT_TRUE(o.messages.empty()) << ::testing::PrintToString(o.messages);
        EXPECT_TRUE(o.chart->GetExtraInfo().empty());
        EXPECT_TRUE(known(*o.chart));
        EXPECT_EQ(o.chart->Georef().DatumIndex(), 61);
        EXPECT_EQ(pixel_at(*o.chart), nad27_pixel);
    }
    {
        OpenedChart o = OpenBytes(cape_cod("Made Up Datum", false).Bytes());
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.messages, std::vector<std::string>{kUnknown + o.path() + ": Made Up Datum"});
        EXPECT_EQ(std::string(o.chart->GetExtraInfo().utf8_str()), kUnknownInfo);
        EXPECT_FALSE(known(*o.chart));
    }
    {
        // The chart's own shift places it: nothing to say, and an alias does
        // not override it.
        OpenedChart unknown = OpenBytes(cape_cod("Local Harbour", true).Bytes());
        OpenedChart alias = OpenBytes(cape_cod("NAD27", true).Bytes());
        ASSERT_EQ(unknown.result, 0);
        ASSERT_EQ(alias.result, 0);
        EXPECT_TRUE(unknown.messages.empty()) << ::testing::PrintToString(unknown.messages);
        EXPECT_TRUE(unknown.chart->GetExtraInfo().empty());
        EXPECT_EQ(pixel_at(*alias.chart), pixel_at(*unknown.chart));
        EXPECT_TRUE(known(*alias.chart));
    }
}

TEST(PostInitState, HeaderOnlyOpenIsNotReadyToRender) {
    OpenedChart o = OpenBytes(SmallChart().Bytes(), PI_HEADER_ONLY);
    EXPECT_EQ(o.result, 0);
    EXPECT_FALSE(o.chart->IsReadyToRender());
    EXPECT_TRUE(o.chart->Raster().Index().IsEmpty());
}

}  // namespace
