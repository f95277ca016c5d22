// Run-length coding of single scan lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "chart_reading.h"
#include "test_images.h"
#include "writer/chart_writer.h"

namespace {

using orvik::writer::EncodeScanLine;

// A stretch of count equal pixels of one palette index. Two neighbouring runs of the same index
// become a single run once Pixels has laid them out.
struct Run {
  uint8_t index;
  int count;
};

std::vector<uint8_t> Pixels(const std::vector<Run>& runs) {
  std::vector<uint8_t> pixels;
  for (const Run& run : runs) pixels.insert(pixels.end(), run.count, run.index);
  return pixels;
}

// One row and the exact bytes it must give. y counts from 0 while the coded line number is y + 1,
// so y 126 gives 0x7F and y 127 gives 0x81 0x00, seven bits a byte with the high bit set on all
// but the last.
struct EncodeCase {
  const char* what;
  int depth;
  int y;
  std::vector<Run> runs;
  std::vector<uint8_t> expected;
};

// A run's first byte holds the index in depth bits below the high bit, and the 7 - depth bits left
// hold the top of count - 1. At depth 4, index 6 and 6 pixels give 6 * 8 + 5 = 0x35. For 643
// pixels, 642 = 5 * 128 + 2, so the bytes are 0x80 + 6 * 8 + 5 = 0xB5 and 0x02. A lone pixel of
// index 0 would code as 0x00, the byte that ends the line, hence 0x80 0x00.
TEST(EncodeScanLine, WritesTheExpectedBytes) {
  const EncodeCase cases[] = {
      {"D4: index 6, 6 pixels is 0x35", 4, 0, {{6, 6}}, {0x01, 0x35, 0x00}},
      {"D4: index 6, 643 pixels is 0xB5 0x02", 4, 0, {{6, 643}},
       {0x01, 0xB5, 0x02, 0x00}},
      {"D4: lone pixel of index 0 needs a length byte", 4, 0, {{0, 1}},
       {0x01, 0x80, 0x00, 0x00}},
      {"D4: two pixels of index 0 fit one byte", 4, 0, {{0, 2}},
       {0x01, 0x01, 0x00}},
      {"D4: largest run without length bytes", 4, 0, {{6, 8}},
       {0x01, 0x37, 0x00}},
      {"D4: one more pixel needs a length byte", 4, 0, {{6, 9}},
       {0x01, 0xB0, 0x08, 0x00}},
      {"D4: two length bytes", 4, 0, {{2, 3 * 16384 + 5 * 128 + 7 + 1}},
       {0x01, 0x93, 0x85, 0x07, 0x00}},
      {"D3: mixed runs", 3, 0, {{1, 2}, {2, 1}, {0, 1}, {7, 16}},
       {0x01, 0x11, 0x20, 0x80, 0x00, 0x7F, 0x00}},
      {"D1: 64 pixels fill the six length bits", 1, 0, {{1, 64}},
       {0x01, 0x7F, 0x00}},
      {"D1: 65 pixels need a length byte", 1, 0, {{1, 65}},
       {0x01, 0xC0, 0x40, 0x00}},
      {"D7: lone pixel has no length bits", 7, 0, {{5, 1}}, {0x01, 0x05, 0x00}},
      {"D7: two pixels need a length byte", 7, 0, {{5, 2}},
       {0x01, 0x85, 0x01, 0x00}},
      {"D7: index 127 run of 129", 7, 0, {{127, 129}},
       {0x01, 0xFF, 0x81, 0x00, 0x00}},
      {"line number 127", 4, 126, {{6, 6}}, {0x7F, 0x35, 0x00}},
      {"line number 128 takes two bytes", 4, 127, {{6, 6}},
       {0x81, 0x00, 0x35, 0x00}},
      {"line number 16384 takes three bytes", 4, 16383, {{6, 6}},
       {0x81, 0x80, 0x00, 0x35, 0x00}},
      {"largest line number", 4, INT_MAX - 1, {{6, 6}},
       {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x35, 0x00}},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> pixels = Pixels(c.runs);
    std::string error;
    EXPECT_EQ(EncodeScanLine(pixels.data(), static_cast<int>(pixels.size()),
                             c.y, c.depth, &error),
              c.expected)
        << error;
  }
}

// A refusal shows in two ways at once: no bytes come back and the error text is filled. INT_MAX as
// y is refused because y + 1 would not fit an int; INT_MAX - 1 is the largest value the table
// above accepts.
TEST(EncodeScanLine, RefusesWhatCannotBeCoded) {
  // Index 8 needs four bits and stands third, so the first case passes all four pixels to reach
  // it.
  const uint8_t row[] = {0, 1, 8, 1};
  struct Case {
    const char* what;
    const uint8_t* indices;
    int width;
    int y;
    int depth;
  } cases[] = {
      {"index 8 does not fit 3 bits", row, 4, 0, 3},
      {"depth 0", row, 2, 0, 0},
      {"depth 8", row, 2, 0, 8},
      {"no pixels", row, 0, 0, 4},
      {"no indices", nullptr, 4, 0, 4},
      {"negative line", row, 2, -1, 4},
      {"line number past 32 bits", row, 2, INT_MAX, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_TRUE(EncodeScanLine(c.indices, c.width, c.y, c.depth, &error).empty());
    EXPECT_FALSE(error.empty());
  }
  // Index 8 fits 4 bits: the same row is fine one bit deeper.
  EXPECT_FALSE(EncodeScanLine(row, 4, 0, 4).empty());
}

TEST(EncodeScanLine, RoundTripsAtEveryDepthWithShortestRuns) {
  // The fixed seed repeats the same engine sequence on each run. One generator serves all the
  // loops, so a depth or width added in the middle changes the rows drawn after it.
  std::mt19937 rng(20240611);
  for (int depth = 1; depth <= 7; ++depth) {
    for (int width : {1, 2, 3, 127, 1000, 20000}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " width " +
                   std::to_string(width));
      // Neighbouring stretches may draw the same colour, often at depth 1, so the row can hold
      // longer runs than the ones drawn.
      const std::vector<uint8_t> row = test_images::RealisticRow(rng, width, depth);
      const std::vector<uint8_t> bytes =
          EncodeScanLine(row.data(), width, 300, depth);
      const auto line =
          chart_reading::DecodeLine(bytes.data(), bytes.size(), width, depth);
      // This has to be an ASSERT: it leaves the test before an empty result is dereferenced below.
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(line->pixels, row);
      EXPECT_EQ(line->used, bytes.size());
      EXPECT_EQ(line->longer_than_needed, 0);
      EXPECT_EQ(line->mergeable, 0);
    }
  }
}

}  // namespace
