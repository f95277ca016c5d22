// Scan lines through the view: run-length coding at every bit depth, spans
// and steps of the colour mapping, the line cache, type-3 head bytes and
// lines that cannot be read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"

namespace {

using render_fixtures::Open;
using render_fixtures::TestChart;
using orvik::writer::ChartLayout;
using orvik::writer::WriteOptions;

// Builds small charts from a function that gives each pixel's colour index, encodes them to bytes,
// opens them and compares decoded lines with the colours the same chart object predicts. Requests
// go through the view's DecodeScanLine, which writes three bytes per pixel starting at the first
// requested column. Some tests then change the line offsets after the open, shorten the file or
// rewrite an index entry before the open, to see what a request does when the stored bytes are not
// all there. Buffers filled beforehand with this sentinel show which bytes a call wrote.
constexpr uint8_t kSentinel = 0xAB;

// Index pattern of line y at depth d: single pixels (index 0 included),
// short runs, a long run, a whole-line run, a lone index 0 at the end.
int DepthPattern(int x, int y, int depth, int width) {
    // Highest index used: all the depth can hold up to depth 4, then 20. Depth 3 gives 7, while
    // depth 5 stays at 20 although five bits could hold 31.
    const int top = depth >= 5 ? 20 : (1 << depth) - 1;
    switch (y % 6) {
        case 0: return x % (top + 1);
        case 1: return (x / 3) % (top + 1);
        // Columns 0 to 200 form one run, because column 200 is even and also gives top; after that
        // the index changes at each pixel. At depth 1 top is 1, so the whole line is a single run.
        case 2: return x < 200 ? top : (x % 2 ? 1 : top);
        case 3: return top;
        case 4: return x == width - 1 ? 0 : 1;
        default: return (x * x / 7) % (top + 1);
    }
}

// Pixel i of the buffer is compared with chart column first + i. A failed ASSERT here leaves only
// this helper, so the calling test goes on to its next step.
void ExpectLine(const TestChart& tc, const unsigned char* out, int y, int first, int count, bool night = false) {
    for (int i = 0; i < count; i++) {
        uint8_t e[3];
        tc.Expected(first + i, y, e, night);
        ASSERT_EQ(0, memcmp(out + 3 * i, e, 3)) << "line " << y << " column " << first + i;
    }
}

class DecodeDepthTest : public testing::TestWithParam<int> {};

TEST_P(DecodeDepthTest, EveryLineMatchesTheEncodedImage) {
    const int depth = GetParam();
    const int width = 300;
    // Six lines, so that each pattern of DepthPattern occurs once.
    TestChart tc(width, 6, [&](int x, int y) { return DepthPattern(x, y, depth, width); });
    WriteOptions options;
    options.depth = depth;
    auto o = ::OpenParts(tc.Bytes(options));
    ASSERT_TRUE(o->ready);
    ASSERT_EQ(o->raster.Depth(), depth);
    std::vector<unsigned char> out(3 * width);
    for (int pass = 0; pass < 2; pass++) {  // the second pass comes from the line cache
        for (int y = 0; y < 6; y++) {
            ASSERT_TRUE(o->view.DecodeScanLine(out.data(), y, 0, width, 1));
            ExpectLine(tc, out.data(), y, 0, width);
        }
    }
    // Without the line cache every request decodes into a temporary buffer.
    auto plain = ::OpenParts(tc.Bytes(options));
    plain->raster.SetLineCacheEnabled(false);
    for (int y = 0; y < 6; y++) {
        ASSERT_TRUE(plain->view.DecodeScanLine(out.data(), y, 0, width, 1));
        ExpectLine(tc, out.data(), y, 0, width);
    }
}

// The end of Range is exclusive: depths 1 to 7 run.
INSTANTIATE_TEST_SUITE_P(Depths, DecodeDepthTest, testing::Range(1, 8));

// Columns from first up to but not including end, taken every step columns. End may lie past the
// chart's width or before first.
struct SpanCase {
    int first, end, step;
};

class DecodeSpanTest : public testing::TestWithParam<SpanCase> {};

TEST_P(DecodeSpanTest, WritesTheSampledColumnsAndNothingPastTheSpan) {
    const SpanCase c = GetParam();
    const int width = 64;
    TestChart tc(width, 4, render_fixtures::Busy);
    auto o = ::OpenParts(tc.Bytes());
    // The 16 pixels beyond the chart's width keep the sentinel unless a decode runs past the last
    // column.
    std::vector<unsigned char> out(3 * (width + 16), kSentinel);
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), 2, c.first, c.end, c.step));
    const int end = std::min(c.end, width);
    size_t written_end = 0;
    // An empty span, such as 20 to 20, 30 to 10 or 64 to 70 on a chart 64 wide, still returns true
    // but must write nothing; written_end then stays 0 and the whole buffer is checked.
    if (c.first < end) {
        std::vector<int> columns;
        // The span's last column is decoded even when the step would miss it. For 5 to 13 by 3 the
        // loop gives 5, 8 and 11, and 12 is added after it.
        for (int x = c.first; x < end - 1; x += c.step) columns.push_back(x);
        columns.push_back(end - 1);
        for (int x : columns) {
            uint8_t e[3];
            tc.Expected(x, 2, e);
            // Sampled pixels are not packed together: each stays at its own distance from first,
            // so column 8 of a span from 5 is at byte 9.
            ASSERT_EQ(0, memcmp(out.data() + 3 * (x - c.first), e, 3)) << "column " << x;
        }
        // The bytes between sampled columns are not checked, only those past the span. For 5 to 13
        // checking starts at byte 24.
        written_end = 3 * static_cast<size_t>(end - c.first);
    }
    for (size_t i = written_end; i < out.size(); i++) ASSERT_EQ(out[i], kSentinel) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Spans, DecodeSpanTest,
                         testing::Values(SpanCase{0, 64, 1}, SpanCase{63, 64, 1}, SpanCase{10, 11, 1},
                                         SpanCase{0, 100, 1}, SpanCase{20, 20, 1}, SpanCase{64, 70, 1},
                                         SpanCase{30, 10, 1}, SpanCase{3, 50, 4}, SpanCase{0, 64, 5},
                                         SpanCase{5, 13, 3}));

TEST(DecodeLineCache, SecondColourTableComesFromTheCacheNotTheFile) {
    TestChart tc(64, 4, render_fixtures::Busy);
    auto o = ::OpenParts(tc.Bytes());
    std::vector<unsigned char> out(3 * 64);
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), 1, 0, 64, 1));
    ExpectLine(tc, out.data(), 1, 0, 64);
    EXPECT_TRUE(o->raster.Cache().IsKept(1));
    // A second read of the line would now fail.
    render_fixtures::DamageLineIndex(o->raster, [](std::vector<int>& offsets) { offsets[1] = 0; });
    // The line was first decoded in the day colours. The night colours expected below must
    // therefore be applied after this call, not kept from the first decode.
    o->SetColorScheme(3, false);
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), 1, 0, 64, 1));
    ExpectLine(tc, out.data(), 1, 0, 64, /*night=*/true);
}

// Damage done to the line index after the open; the line then reads as
// missing and the output is untouched.
struct MissingCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture; the line and the file length
    // come in as arguments. Line y's bytes run from offsets[y] to offsets[y + 1], which is why
    // damage to either entry affects it.
    void (*damage)(std::vector<int>& offsets, int y, int64_t file_length);
};

// Found by googletest through argument-dependent lookup, so it must stay in the same namespace as
// MissingCase.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingLineTest : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingLineTest, ReturnsFalseAndLeavesOutputUntouched) {
    TestChart tc(64, 6, render_fixtures::Busy);
    const std::vector<uint8_t> bytes = tc.Bytes();
    auto o = ::OpenParts(bytes);
    const int y = 2;
    render_fixtures::DamageLineIndex(o->raster, [&](std::vector<int>& offsets) {
        GetParam().damage(offsets, y, static_cast<int64_t>(bytes.size()));
    });
    std::vector<unsigned char> out(3 * 64, kSentinel);
    EXPECT_FALSE(o->view.DecodeScanLine(out.data(), y, 0, 64, 1));
    for (unsigned char b : out) ASSERT_EQ(b, kSentinel);
    // A failed line must not count as kept, or a later request would take it from the cache as if
    // it had been read.
    EXPECT_FALSE(o->raster.Cache().IsKept(y));
}

INSTANTIATE_TEST_SUITE_P(
    UnreadableLines, MissingLineTest,
    testing::Values(
        MissingCase{"own_entry_zero", [](std::vector<int>& c, int y, int64_t) { c[y] = 0; }},
        MissingCase{"successor_zero", [](std::vector<int>& c, int y, int64_t) { c[y + 1] = 0; }},
        MissingCase{"negative_length",
                    [](std::vector<int>& c, int y, int64_t) { c[y + 1] = c[y] - 5; }},
        MissingCase{"short_read_past_the_end",
                    [](std::vector<int>& c, int y, int64_t n) {
                        // The line claims 24 bytes, of which the file holds only the last 4.
                        c[y] = static_cast<int>(n - 4);
                        c[y + 1] = static_cast<int>(n + 20);
                    }},
        MissingCase{"longer_than_buffer_and_file",
                    [](std::vector<int>& c, int y, int64_t n) { c[y + 1] = static_cast<int>(n + 100000); }},
        MissingCase{"offset_past_the_end",
                    [](std::vector<int>& c, int y, int64_t n) {
                        // Here the claimed 20 bytes start beyond the end, so not even one can be
                        // read.
                        c[y] = static_cast<int>(n + 10);
                        c[y + 1] = static_cast<int>(n + 30);
                    }}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST(DecodeMissingLine, FileShortenedAfterOpenThenRestored) {
    TestChart tc(64, 6, render_fixtures::Busy);
    ChartLayout layout;
    const std::vector<uint8_t> bytes = tc.Bytes({}, &layout);
    auto o = ::OpenParts(bytes);
    o->file->Write(std::string(bytes.begin(), bytes.begin() + layout.line_offsets[4] + 2));
    std::vector<unsigned char> out(3 * 64, kSentinel);
    EXPECT_FALSE(o->view.DecodeScanLine(out.data(), 4, 0, 64, 1));
    for (unsigned char b : out) ASSERT_EQ(b, kSentinel);
    // A failed line is read again on the next request.
    o->file->Write(synthetic::AsString(bytes));
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), 4, 0, 64, 1));
    ExpectLine(tc, out.data(), 4, 0, 64);
}

TEST(DecodeStoredBytes, EndingBeforeTheRunsStopsThere) {
    const int width = 64;
    // Neighbouring pixels always differ, so each run is one pixel long and the cut falls at a
    // known column.
    TestChart tc(width, 6, [](int x, int) { return 1 + x % 2; });
    ChartLayout layout;
    std::vector<uint8_t> bytes = tc.Bytes({}, &layout);
    // Line 3 keeps only its line number and two one-pixel runs.
    const int y = 3;
    const uint32_t cut = static_cast<uint32_t>(layout.line_offsets[y] + 3);
    // Index entries are four bytes each; the entry of line y + 1 marks where line y ends, so
    // lowering it shortens line y.
    const size_t entry = static_cast<size_t>(layout.index_offset) + 4 * (y + 1);
    ASSERT_LE(entry + 4, bytes.size());
    // Most significant byte first: a cut of 0x1234 is stored as 00 00 12 34.
    for (int k = 0; k < 4; k++) bytes[entry + k] = static_cast<uint8_t>(cut >> (24 - 8 * k));
    auto o = ::OpenParts(bytes);
    // Makes sure the open took the changed entry as it stands; otherwise the test would decode a
    // whole line.
    ASSERT_EQ(o->raster.Index().Offset(y + 1), static_cast<int>(cut));
    std::vector<unsigned char> out(3 * width);
    // The line buffer now holds a whole line's runs after the cut line's bytes.
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), y - 1, 0, width, 1));
    ASSERT_TRUE(o->view.DecodeScanLine(out.data(), y, 0, width, 1));
    ExpectLine(tc, out.data(), y, 0, 2);
    // Two pixels fill bytes 0 to 5 and the other 62 must be zero. The buffer still held the
    // previous line's colours, so the decode has to write these zeros itself, and runs left in the
    // line buffer would show up here as colours.
    for (int i = 6; i < 3 * width; i++) ASSERT_EQ(out[i], 0) << "byte " << i;
}

struct HeadCase {
    int depth;
    int head_size;
    orvik::writer::HeadBytesInLine in_line;
};

class Region3HeadTest : public testing::TestWithParam<HeadCase> {};

TEST_P(Region3HeadTest, LinesDecodeThroughTheirHeads) {
    const HeadCase c = GetParam();
    const int top = c.depth >= 5 ? 20 : (1 << c.depth) - 1;
    // The index moves by 3 from pixel to pixel, which never wraps to the same value for the 4, 16
    // or 21 indices used here, so no two neighbours share a run. Adding y makes adjacent lines
    // start on different indices.
    TestChart tc(80, 6, [&](int x, int y) { return (x * 3 + y) % (top + 1); });
    WriteOptions options;
    options.depth = c.depth;
    options.index_mode = orvik::writer::IndexMode::kRegion3;
    options.head_size = c.head_size;
    options.head_bytes_in_line = c.in_line;
    auto o = ::OpenParts(tc.Bytes(options));
    ASSERT_TRUE(o->ready);
    // Confirms that the heads were recognised with the size written, before relying on them for
    // the lines.
    ASSERT_EQ(o->raster.Index().HeadSize(), c.head_size);
    std::vector<unsigned char> out(3 * 80);
    for (int y = 0; y < 6; y++) {
        ASSERT_TRUE(o->view.DecodeScanLine(out.data(), y, 0, 80, 1));
        ExpectLine(tc, out.data(), y, 0, 80);
    }
}

INSTANTIATE_TEST_SUITE_P(Heads, Region3HeadTest,
                         testing::Values(HeadCase{7, 1, orvik::writer::HeadBytesInLine::kZeros},
                                         HeadCase{4, 3, orvik::writer::HeadBytesInLine::kZeros},
                                         HeadCase{2, 8, orvik::writer::HeadBytesInLine::kZeros},
                                         HeadCase{7, 2, orvik::writer::HeadBytesInLine::kCopy}));

}  // namespace
