// Whole chart files: terminator, depth byte, line index, type-3 region.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "chart_reading.h"
#include "test_images.h"
#include "writer/chart_writer.h"
#include "writer/checked_size.h"

namespace {

using namespace orvik::writer;
using chart_reading::BigEndian32;

// Builds small charts in memory with the writer and checks their bytes with the chart_reading
// functions. The layout tests share one path: Build makes the file, CheckTerminatorAndDepth finds
// where the first line starts, and the offsets read from the file lead CheckLines through the
// stored lines, which must decode to the source image. Other tests cover refused input, the file
// on disk and the overflow checks on sizes. The description below gives them all the same small
// header, and the random images come from fixed seeds, so that a failure can be repeated.
ChartDescription Description() {
  ChartDescription d;
  d.name = "Test";
  d.projection = "MERCATOR";
  d.coverage = {{60, 5}, {60, 6}, {59, 6}};
  d.palettes["RGB"] = {{1, 255, 0, 0}};
  return d;
}

// A failed build is recorded here with the writer's message, but the empty result is still
// returned. Callers that go on to index the bytes therefore assert first that there are some.
// layout may be null when the caller does not need the writer's own offsets.
std::vector<uint8_t> Build(const ChartImage& image, const WriteOptions& options,
                           const ChartDescription& d = Description(),
                           ChartLayout* layout = nullptr) {
  std::string error;
  std::vector<uint8_t> bytes = BuildChartBytes(d, image, options, &error, layout);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// Checks what comes between the header text and the first line and
// returns where the first line starts.
size_t CheckTerminatorAndDepth(const std::vector<uint8_t>& bytes,
                               const WriteOptions& options) {
  const chart_reading::Header header = chart_reading::ReadHeader(bytes);
  EXPECT_TRUE(header.terminated);
  const std::vector<uint8_t> expected =
      options.terminator == Terminator::kLong
          ? std::vector<uint8_t>{0x1A, 0x0D, 0x0A, 0x1A, 0x00}
          : std::vector<uint8_t>{0x1A, 0x00};
  // header.end is the position of the first 0x1A, so the terminator is counted from there. If that
  // is 200, the long form fills 200 to 204, the depth byte is at 205 and the first line starts at
  // 206.
  const size_t depth_at = header.end + expected.size();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + header.end,
                                 bytes.begin() + depth_at),
            expected);
  EXPECT_EQ(bytes.at(depth_at), options.depth);
  return depth_at + 1;
}

// Decodes every line from its stored bytes [offsets[y], offsets[y + 1]),
// with the heads laid over the start when there are any. Lines must be
// stored back to back and each must end with its own closing zero (or in
// the zero padding that makes room for the heads).
void CheckLines(const std::vector<uint8_t>& bytes,
                const std::vector<int64_t>& offsets, int64_t lines_end,
                const std::vector<uint8_t>& heads, int64_t h,
                const ChartImage& image, int depth) {
  for (int y = 0; y < image.height; ++y) {
    SCOPED_TRACE("line " + std::to_string(y));
    const int64_t next = y + 1 < image.height ? offsets[y + 1] : lines_end;
    // Fatal, because offsets in the wrong order would make the iterator range below invalid. The
    // callers wrap this function in ASSERT_NO_FATAL_FAILURE, since an ASSERT leaves only the
    // function it stands in.
    ASSERT_LE(offsets[y], next);
    std::vector<uint8_t> stored(bytes.begin() + offsets[y], bytes.begin() + next);
    ASSERT_GE(stored.size(), static_cast<size_t>(h));
    // Line y owns bytes y * h to (y + 1) * h of the heads. They replace the start of a copy, so
    // the file's bytes stay as they are. With h of 0 nothing is copied.
    std::copy(heads.begin() + y * h, heads.begin() + (y + 1) * h, stored.begin());
    const auto line = chart_reading::DecodeLine(stored.data(), stored.size(),
                                                image.width, depth);
    ASSERT_TRUE(line.has_value());
    // DecodeLine succeeds only with exactly width pixels, so this compares one full row of the
    // image.
    EXPECT_TRUE(std::equal(line->pixels.begin(), line->pixels.end(),
                           image.indices.begin() + y * image.width));
    // Bytes below h came from the heads and not from the line, so the search for stray bytes
    // starts at whichever is larger, used or h.
    for (size_t i = std::max<size_t>(line->used, h); i < stored.size(); ++i)
      EXPECT_EQ(stored[i], 0) << "stray byte after the line";
    // Padding is allowed only where the heads are longer than the coded line. A line of 5 coded
    // bytes under 12-byte heads is stored as 12, while under 4-byte heads it must be stored as
    // exactly 5.
    if (static_cast<size_t>(h) <= line->used) {
      EXPECT_EQ(line->used, stored.size());
    }
  }
}

TEST(TrailingIndex, RoundTripsAtEveryDepthWithBothTerminators) {
  std::mt19937 rng(99);
  for (int depth = 1; depth <= 7; ++depth) {
    for (Terminator terminator : {Terminator::kShort, Terminator::kLong}) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      const ChartImage image = test_images::RealisticImage(rng, 301, 37, depth);
      WriteOptions options;
      options.depth = depth;
      options.terminator = terminator;
      ChartLayout layout;
      const std::vector<uint8_t> bytes =
          Build(image, options, Description(), &layout);
      ASSERT_FALSE(bytes.empty());
      const size_t first_line = CheckTerminatorAndDepth(bytes, options);

      // The first offset lies 4N+4 bytes before the end, and that is where
      // the last line ends.
      const int64_t n = image.height;
      // For the 37 lines here the index starts 4 * 37 + 4 = 152 bytes before the end of the file.
      const int64_t index_at = static_cast<int64_t>(bytes.size()) - 4 * n - 4;
      std::vector<int64_t> offsets;
      for (int64_t i = 0; i < n; ++i)
        offsets.push_back(BigEndian32(bytes, index_at + 4 * i));
      EXPECT_EQ(offsets[0], static_cast<int64_t>(first_line));
      // No heads and a head size of 0: each line must decode from its stored bytes alone and leave
      // nothing over.
      ASSERT_NO_FATAL_FAILURE(
          CheckLines(bytes, offsets, index_at, {}, 0, image, depth));

      // The layout that the writer reports must agree with the offsets found in the file itself.
      EXPECT_EQ(layout.line_offsets,
                std::vector<int32_t>(offsets.begin(), offsets.end()));
      EXPECT_EQ(layout.lines_end, index_at);
      EXPECT_EQ(layout.depth_offset, static_cast<int32_t>(first_line - 1));
    }
  }
}

// One way of writing the region, with what naming the case in a failure message.
struct Region3Case {
  const char* what;
  int width;
  // Bytes per line kept in the region; 0 stores none.
  int head_size;
  // Whether the line keeps its own first bytes or has zeros in their place.
  HeadBytesInLine in_line;
  // Whether a short region is filled up to the conventional length of 12 * N + 8.
  bool pad;
};

TEST(Region3, EcrNamesARegionOfOffsetsHeadSizeAndHeads) {
  const Region3Case cases[] = {
      {"no heads", 200, 0, HeadBytesInLine::kCopy, true},
      {"heads copied", 200, 4, HeadBytesInLine::kCopy, true},
      {"zeros in the line", 200, 4, HeadBytesInLine::kZeros, true},
      {"8 heads just fit the conventional length", 200, 8,
       HeadBytesInLine::kZeros, true},
      {"12 heads overflow the conventional length", 200, 12,
       HeadBytesInLine::kZeros, true},
      {"exact length", 200, 4, HeadBytesInLine::kCopy, false},
      {"heads longer than the coded lines", 3, 12, HeadBytesInLine::kZeros,
       true},
  };
  std::mt19937 rng(5);
  for (const Region3Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChartImage image = test_images::RealisticImage(rng, c.width, 23, 5);
    WriteOptions options;
    options.depth = 5;
    options.index_mode = IndexMode::kRegion3;
    options.head_size = c.head_size;
    options.head_bytes_in_line = c.in_line;
    options.pad_region = c.pad;
    options.terminator = Terminator::kLong;
    const std::vector<uint8_t> bytes = Build(image, options);
    ASSERT_FALSE(bytes.empty());
    const size_t first_line = CheckTerminatorAndDepth(bytes, options);

    const chart_reading::Header header = chart_reading::ReadHeader(bytes);
    long long type = 0, offset = 0, length = 0;
    // The ECR record is expected to be the last one in the header; all three numbers must be read
    // for the rest to make sense.
    ASSERT_EQ(std::sscanf(header.records.back().c_str(), "ECR/%lld,%lld,%lld",
                          &type, &offset, &length), 3);
    EXPECT_EQ(type, 3);
    const int64_t n = image.height;
    const int64_t h = c.head_size;
    // N offsets, one word for the head size, then the heads. With 23 lines, heads of 8 give 92 + 4
    // + 184 = 280, which is padded to 12 * 23 + 8 = 284. Heads of 12 give 372, more than that, so
    // the region keeps its own length.
    const int64_t content = 4 * n + 4 + h * n;
    const int64_t expected_length =
        c.pad && content <= 12 * n + 8 ? 12 * n + 8 : content;
    EXPECT_EQ(length, expected_length);
    // The region must reach exactly to the end of the file. This is fatal because the reads below
    // rely on it.
    ASSERT_EQ(offset + length, static_cast<long long>(bytes.size()));

    std::vector<int64_t> offsets;
    for (int64_t i = 0; i < n; ++i)
      offsets.push_back(BigEndian32(bytes, offset + 4 * i));
    EXPECT_EQ(offsets[0], static_cast<int64_t>(first_line));
    EXPECT_EQ(BigEndian32(bytes, offset + 4 * n), h);
    const std::vector<uint8_t> heads(bytes.begin() + offset + 4 * n + 4,
                                     bytes.begin() + offset + content);
    // The loop has nothing to do when the content fills the region.
    for (size_t i = offset + content; i < bytes.size(); ++i)
      EXPECT_EQ(bytes[i], 0) << "padding at " << i;
    // The region begins where the last line ends, so its offset serves as lines_end.
    ASSERT_NO_FATAL_FAILURE(CheckLines(bytes, offsets, offset, heads, h, image, 5));

    // Without the heads a line decodes only if it kept its own first bytes.
    for (int64_t y = 0; y < n && h > 0; ++y) {
      // CheckLines has already asserted that the offsets ascend and that each line holds at least
      // h bytes, so these slices stay in range.
      const int64_t next = y + 1 < n ? offsets[y + 1] : offset;
      const std::vector<uint8_t> stored(bytes.begin() + offsets[y],
                                        bytes.begin() + next);
      const std::vector<uint8_t> line_head(stored.begin(), stored.begin() + h);
      // Zeros in the line mean that the heads hold the only copy of those bytes; otherwise both
      // places must hold the same ones.
      if (c.in_line == HeadBytesInLine::kZeros) {
        EXPECT_EQ(line_head, std::vector<uint8_t>(h, 0));
      } else {
        EXPECT_EQ(line_head, std::vector<uint8_t>(heads.begin() + y * h,
                                                  heads.begin() + (y + 1) * h));
      }
    }
  }
}

// The ECR text grows with the offset it names; whatever the header length,
// the named offset must be where the region really starts.
TEST(Region3, EcrOffsetHoldsAcrossDigitBoundaries) {
  std::mt19937 rng(11);
  const ChartImage image = test_images::RealisticImage(rng, 10, 3, 3);
  WriteOptions options;
  options.depth = 3;
  options.index_mode = IndexMode::kRegion3;
  ChartDescription d = Description();
  // One spare header line that each pass overwrites with a longer text.
  d.extra_lines = {""};
  int crossings = 0;
  int previous_digits = 0;
  // Growing by one character at a time moves the offset past a digit boundary in the smallest
  // steps. If the offset is 999, one more character needs a fourth digit in the ECR text as well,
  // so the next offset is 1001 and not 1000.
  for (int extra = 1; extra < 1200; extra += 1) {
    d.extra_lines[0] = "XTR/" + std::string(extra, 'x');
    ChartLayout layout;
    const std::vector<uint8_t> bytes = Build(image, options, d, &layout);
    const chart_reading::Header header = chart_reading::ReadHeader(bytes);
    long long offset = 0;
    ASSERT_EQ(std::sscanf(header.records.back().c_str(), "ECR/3,%lld", &offset), 1);
    ASSERT_EQ(offset, layout.lines_end) << "extra " << extra;
    ASSERT_EQ(BigEndian32(bytes, offset), layout.line_offsets[0]);
    const int digits = static_cast<int>(std::to_string(offset).size());
    // previous_digits is 0 on the first pass, which therefore does not count as a crossing.
    if (previous_digits && digits != previous_digits) ++crossings;
    previous_digits = digits;
  }
  // Guards the test itself: if no boundary was crossed, the checks above would have shown nothing
  // about it.
  EXPECT_GE(crossings, 1);
}

TEST(ChartFile, RefusesWhatAReaderCannotTake) {
  ChartImage good;
  good.width = 4;
  good.height = 2;
  // The indices reach 3, so the image needs 2 bits. That is why depth 2 takes it and the case with
  // depth 1 must fail.
  good.indices = {0, 1, 2, 3, 3, 2, 1, 0};
  // Each case changes a valid input in one respect, so a refusal can be traced to that change. The
  // functions capture nothing, which lets them be stored as plain pointers.
  const struct {
    const char* what;
    void (*spoil)(ChartImage&, WriteOptions&);
  } cases[] = {
      {"index count not width * height",
       [](ChartImage& i, WriteOptions&) { i.indices.pop_back(); }},
      {"no columns", [](ChartImage& i, WriteOptions&) { i.width = 0; }},
      {"no lines", [](ChartImage& i, WriteOptions&) { i.height = 0; }},
      {"depth 0", [](ChartImage&, WriteOptions& o) { o.depth = 0; }},
      {"depth 8", [](ChartImage&, WriteOptions& o) { o.depth = 8; }},
      {"index 3 in 1 bit", [](ChartImage&, WriteOptions& o) { o.depth = 1; }},
      {"head size without a type-3 region",
       [](ChartImage&, WriteOptions& o) { o.head_size = 4; }},
      {"negative head size",
       [](ChartImage&, WriteOptions& o) {
         // The region mode is set as well, because a head size without it is refused for another
         // reason, tested above.
         o.index_mode = IndexMode::kRegion3;
         o.head_size = -1;
       }},
      {"head size above 4 * width",
       [](ChartImage&, WriteOptions& o) {
         o.index_mode = IndexMode::kRegion3;
         // The image is 4 pixels wide, so the limit is 16 and 17 is the first size beyond it.
         o.head_size = 17;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one change from reaching the next.
    ChartImage image = good;
    WriteOptions options;
    options.depth = 2;
    c.spoil(image, options);
    std::string error;
    // A refusal must show in both ways: no bytes returned and a message set.
    EXPECT_TRUE(BuildChartBytes(Description(), image, options, &error).empty());
    EXPECT_FALSE(error.empty());
  }
  WriteOptions options;
  options.depth = 2;
  options.index_mode = IndexMode::kRegion3;
  // The largest head size allowed for 4 columns, the counterpart of the refused 17.
  options.head_size = 16;
  EXPECT_FALSE(BuildChartBytes(Description(), good, options).empty());
}

// A reader holds a line in 4 bytes per pixel and lets only the last line be
// longer. One pixel of index 0 at depth 7 takes 2 bytes, the closing zero 1,
// and line numbers from 128 on 2: 5 bytes from line 127 on.
TEST(ChartFile, OnlyTheLastLineMayExceedFourBytesPerPixel) {
  // With 128 lines only the last one takes 5 bytes, which is allowed. With 129 the line before the
  // last takes 5 too, over the 4 allowed for its single pixel, so the chart must be refused.
  for (int height : {128, 129}) {
    ChartImage image;
    image.width = 1;
    image.height = height;
    image.indices.assign(height, 0);
    WriteOptions options;
    std::string error;
    const bool built =
        !BuildChartBytes(Description(), image, options, &error).empty();
    EXPECT_EQ(built, height == 128) << "height " << height << ": " << error;
  }
}

TEST(ChartFile, WriteChartStoresTheBuiltBytes) {
  std::mt19937 rng(3);
  const ChartImage image = test_images::RealisticImage(rng, 50, 20, 4);
  WriteOptions options;
  options.depth = 4;
  options.index_mode = IndexMode::kRegion3;
  options.head_size = 2;
  // The process number keeps test runs that go on at the same time from writing to the same file.
  const std::string path =
      ::testing::TempDir() + "writer_test_" + std::to_string(::getpid()) + ".cap";
  std::string error;
  ASSERT_TRUE(WriteChart(path, Description(), image, options, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  // Removed before the comparison, so the file does not stay behind when the bytes differ.
  std::remove(path.c_str());
  // Builds the chart a second time, so this also needs the writer to give the same bytes for the
  // same input.
  EXPECT_EQ(stored, Build(image, options));

  // Cleared so that the last check can pass only if the failing call sets a message itself.
  error.clear();
  // The directory in this path does not exist, so the file cannot be created.
  EXPECT_FALSE(WriteChart(path + ".missing/dir/x.cap", Description(), image,
                          options, &error));
  EXPECT_FALSE(error.empty());
}

TEST(CheckedSize, KeepsSizesWithinSigned32Bits) {
  const int64_t max = kMaxFileOffset;
  // Operands must be in range as well as results: -1 + 1 is 0 and (max + 1) * 0 is 0, yet both are
  // refused.
  const struct {
    int64_t a, b;
    bool add_ok, mul_ok;
  } cases[] = {
      {0, 0, true, true},
      {max, 0, true, true},
      {max - 1, 1, true, true},
      {max, 1, false, true},
      {1 << 16, 1 << 15, true, false},  // product 2^31
      {46340, 46340, true, true},       // product just below 2^31
      {-1, 1, false, false},
      {max + 1, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    // No accepted case has -7 as its result, so a call that reports success without storing
    // anything is noticed.
    int64_t out = -7;
    EXPECT_EQ(CheckedAdd(c.a, c.b, &out), c.add_ok);
    if (c.add_ok) {
      EXPECT_EQ(out, c.a + c.b);
    }
    // Reset so that the sum from above cannot pass for the product.
    out = -7;
    EXPECT_EQ(CheckedMul(c.a, c.b, &out), c.mul_ok);
    if (c.mul_ok) {
      EXPECT_EQ(out, c.a * c.b);
    }
  }
  int64_t out = 0;
  // The limit itself still converts and the next size up does not.
  EXPECT_TRUE(SizeToOffset(static_cast<size_t>(max), &out));
  EXPECT_FALSE(SizeToOffset(static_cast<size_t>(max) + 1, &out));
}

}  // namespace
