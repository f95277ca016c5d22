// The chart written line by line: the same bytes as the whole-image writer,
// and the refusals that keep a half-made chart from looking complete.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_images.h"
#include "writer/chart_stream.h"
#include "writer/chart_writer.h"

namespace {

using namespace orvik::writer;

// Sends one picture through the line-by-line writer and through the whole-image writer and expects
// equal bytes, then provokes refusals. The stream side follows a fixed order: Begin with the size,
// AddLine once per row from the top, then Finish. The bytes land in a sink that the caller owns
// and the writer refers to. Both paths take the same description and depth, so differing bytes
// point to the writing itself.
ChartDescription Description() {
  ChartDescription d;
  d.name = "Stream";
  d.number = "S1";
  d.scale = 25000;
  d.projection = "MERCATOR";
  d.projection_parameter = 59.5;
  d.datum = "WGS 84";
  d.references = {{0, 0, 60, 5}, {99, 0, 60, 6}, {0, 49, 59, 5}};
  d.coverage = {{60, 5}, {60, 6}, {59, 6}, {59, 5}};
  d.dtm = DatumShift{0, 0};
  d.palettes["RGB"] = {{1, 255, 0, 0}, {2, 0, 255, 0}};
  d.palettes["NGT"] = {{1, 40, 0, 0}, {2, 0, 40, 0}};
  return d;
}

std::vector<uint8_t> Stream(const ChartDescription& d, const ChartImage& image,
                            int depth) {
  MemorySink sink;
  ChartStreamWriter writer(sink, depth);
  std::string error;
  EXPECT_TRUE(writer.Begin(d, image.width, image.height, &error)) << error;
  for (int y = 0; y < image.height; ++y)
    EXPECT_TRUE(writer.AddLine(image.indices.data() +
                                   static_cast<size_t>(y) * image.width,
                               &error))
        << error;
  EXPECT_TRUE(writer.Finish(&error)) << error;
  // The writer's own count has to agree with what reached the sink, header and index included, so
  // it is compared after Finish.
  EXPECT_EQ(writer.bytes_written(), static_cast<int64_t>(sink.bytes().size()));
  return sink.bytes();
}

TEST(ChartStream, SameBytesAsTheWholeImageWriter) {
  struct Case {
    int width, height, depth;
  };
  const Case cases[] = {{1, 1, 1}, {100, 50, 7}, {7, 300, 3}, {2000, 3, 4}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    const ChartImage image =
        test_images::RealisticImage(rng, c.width, c.height, c.depth);
    WriteOptions options;
    options.depth = c.depth;
    std::string error;
    const std::vector<uint8_t> whole =
        BuildChartBytes(Description(), image, options, &error);
    // An empty result means failure here, so stop before comparing against nothing.
    ASSERT_FALSE(whole.empty()) << error;
    EXPECT_EQ(Stream(Description(), image, c.depth), whole)
        << c.width << "x" << c.height << " depth " << c.depth;
  }
}

class FailingSink : public ByteSink {
 public:
  // room_ is the number of bytes still accepted. A block that is too large is refused whole and
  // leaves room_ as it was: with 20 bytes of room, a write of 12 leaves 8, and a following write
  // of 9 fails.
  explicit FailingSink(size_t room) : room_(room) {}
  bool Write(const uint8_t*, size_t size) override {
    if (size > room_) return false;
    room_ -= size;
    return true;
  }

 private:
  size_t room_;
};

TEST(ChartStream, StopsWhereTheSinkFailsOrLinesAreWrong) {
  std::string error;
  const std::vector<uint8_t> row(10, 1);
  {
    // One mebibyte is ample for this tiny chart, so the refusal below comes from the missing line
    // and not from the sink.
    FailingSink sink(1 << 20);
    ChartStreamWriter writer(sink, 3);
    ASSERT_TRUE(writer.Begin(Description(), 10, 2, &error));
    ASSERT_TRUE(writer.AddLine(row.data(), &error));
    // One line short: no index is written, so no complete-looking file.
    EXPECT_FALSE(writer.Finish(&error));
  }
  {
    FailingSink sink(20);  // not even the header fits
    ChartStreamWriter writer(sink, 3);
    EXPECT_FALSE(writer.Begin(Description(), 10, 2, &error));
    EXPECT_NE(error.find("could not be written"), std::string::npos);
  }
  {
    FailingSink sink(1 << 20);
    ChartStreamWriter writer(sink, 1);
    ASSERT_TRUE(writer.Begin(Description(), 10, 1, &error));
    const std::vector<uint8_t> wide(10, 2);  // index 2 needs two bits
    // A refused line must not count towards the height: the next AddLine still fills the single
    // row, and Finish then succeeds.
    EXPECT_FALSE(writer.AddLine(wide.data(), &error));
    EXPECT_TRUE(writer.AddLine(row.data(), &error)) << error;
    EXPECT_FALSE(writer.AddLine(row.data(), &error));  // past the height
    EXPECT_TRUE(writer.Finish(&error)) << error;
  }
}

}  // namespace
