// What makes the sample chart recognisable as a chart: soundings, a compass
// rose, place names and a title block with the scale. Drawn into the
// palette-index picture with a small built-in bitmap font, so that the
// result is the same on every machine and needs no display or font files.
#ifndef ORVIK_WRITER_SAMPLE_CHART_MARKS_H
#define ORVIK_WRITER_SAMPLE_CHART_MARKS_H

#include <cstdint>
#include <string>

#include "writer/chart_writer.h"

namespace orvik {
namespace writer {

// Draws text (A-Z, 0-9, space and . : - ' , / and the degree sign in UTF-8)
// with its top-left corner at (x, y), each font pixel scale x scale picture
// pixels; what falls outside the picture is cut. Returns the width drawn.
int DrawSampleText(ChartImage* image, int x, int y, const std::string& text, int scale, uint8_t index);
// The width text would take.
int SampleTextWidth(const std::string& text, int scale);

struct SampleMarkLayout {
  int left = 0, top = 0, right = 0, bottom = 0;  // the content inside the border
  int scale = 0;                                 // the chart's native scale
  std::string name, number;
  uint32_t seed = 1;
};

// Soundings on the sea bands, a compass rose, four place names and the
// title block, within the layout's content rectangle.
void DrawSampleMarks(const SampleMarkLayout& layout, ChartImage* image);

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_SAMPLE_CHART_MARKS_H
