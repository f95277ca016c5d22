// The sample chart's marks: the bitmap font draws its glyphs exactly, and
// the marks change only the content, in the chart's dark and paper colours,
// the same every time.
#include <gtest/gtest.h>

#include "writer/sample_chart.h"
#include "writer/sample_chart_marks.h"

namespace {

using namespace orvik::writer;

std::vector<std::string> Rows(const ChartImage& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) row += image.indices[static_cast<size_t>(y) * image.width + x] ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

ChartImage Blank(int w, int h) {
  ChartImage image;
  image.width = w;
  image.height = h;
  image.indices.assign(static_cast<size_t>(w) * h, 0);
  return image;
}

TEST(SampleChartMarks, TextIsDrawnGlyphByGlyphAndCutAtTheEdge) {
  ChartImage image = Blank(12, 8);
  EXPECT_EQ(DrawSampleText(&image, 0, 0, "1:", 1, 9), 11);
  const std::vector<std::string> expected = {
      "..#.........",  //
      ".##....##...",  //
      "..#....##...",  //
      "..#.........",  //
      "..#....##...",  //
      "..#....##...",  //
      ".###........",  //
      "............",
  };
  EXPECT_EQ(Rows(image), expected);

  // Twice the size: every font pixel a 2 x 2 block; lower case reads as
  // capitals and the degree sign is one character.
  ChartImage big = Blank(10, 14);
  DrawSampleText(&big, 0, 0, "t", 2, 9);
  EXPECT_EQ(Rows(big)[0], "##########");
  EXPECT_EQ(Rows(big)[13], "....##....");
  EXPECT_EQ(SampleTextWidth("1\xC2\xB0", 1), 11);
  // Off the picture: nothing written outside, no fault.
  ChartImage small = Blank(3, 3);
  DrawSampleText(&small, -2, -3, "W", 1, 9);
  // Rows 3 to 5 of the glyph, its three right columns.
  EXPECT_EQ(Rows(small), (std::vector<std::string>{"#.#", "#.#", "#.#"}));
}

TEST(SampleChartMarks, MarksChangeOnlyTheContentInDarkAndPaperColours) {
  SampleChartOptions o;
  o.width = 800;
  o.height = 600;
  const SampleChart plain = MakeSampleChart(o);
  o.chart_marks = true;
  const SampleChart marked = MakeSampleChart(o);
  const SampleChart again = MakeSampleChart(o);
  ASSERT_EQ(marked.image.indices.size(), plain.image.indices.size());
  EXPECT_EQ(marked.image.indices, again.image.indices);
  long changed = 0, outside = 0, other_colour = 0;
  for (int y = 0; y < o.height; ++y)
    for (int x = 0; x < o.width; ++x) {
      const size_t i = static_cast<size_t>(y) * o.width + x;
      if (marked.image.indices[i] == plain.image.indices[i]) continue;
      ++changed;
      if (x < marked.content_left || x >= marked.content_right || y < marked.content_top ||
          y >= marked.content_bottom)
        ++outside;
      if (marked.image.indices[i] != kFeatureNeatline && marked.image.indices[i] != kFeatureMargin) ++other_colour;
    }
  EXPECT_GT(changed, 5000);  // soundings, rose, names and title are there
  EXPECT_LT(changed, o.width * o.height / 10);  // and leave the chart visible
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(other_colour, 0);
  EXPECT_EQ(marked.description.palettes.size(), plain.description.palettes.size());
}

}  // namespace
