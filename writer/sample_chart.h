// Synthetic chart content: a fictional stretch of coast with depth bands,
// contours, islands, rocks, a graticule and a bordered margin, georeferenced
// on Mercator. For the bundled sample chart, benchmarks and tests.
#ifndef ORVIK_WRITER_SAMPLE_CHART_H
#define ORVIK_WRITER_SAMPLE_CHART_H

#include <cstdint>
#include <string>

#include "writer/chart_writer.h"

namespace orvik {
namespace writer {

struct SampleChartOptions {
  int width = 1600;   // pixels, 32 .. 65536
  int height = 1200;  // pixels, 32 .. 65536
  double centre_lat = 58.9;  // degrees, within +-80
  double centre_lon = 10.7;
  // Native scale at the centre latitude, for a raster of 254 pixels per
  // inch. Used for the resolution unless pixels_per_metre is above 0.
  int scale = 50000;
  // Chart pixels per projected (Mercator) metre; 0 takes it from scale,
  // otherwise the header's scale is derived from it.
  double pixels_per_metre = 0.0;
  uint32_t seed = 1;
  // The picture's palette indices fit this many bits (1 .. 7), so that it
  // can be written at that colour bit depth. Below 4 features share indices.
  int colour_bits = 7;
  // Soundings, a compass rose, place names and a title block (the bundled
  // sample chart); off for the charts of tests and benchmarks.
  bool chart_marks = false;
};

// What each pixel shows. With colour_bits of 4 or more the feature is the
// palette index itself; SampleIndex gives the index for fewer bits.
enum SampleFeature : uint8_t {
  kFeatureSeaDeep = 1,   // deeper than 20 m
  kFeatureSea20 = 2,     // 10 to 20 m
  kFeatureSea10 = 3,     // 5 to 10 m
  kFeatureSea5 = 4,      // 2 to 5 m
  kFeatureSea2 = 5,      // 0 to 2 m
  kFeatureLandLow = 6,
  kFeatureLandHigh = 7,
  kFeatureCoast = 8,
  kFeatureContour = 9,
  kFeatureGraticule = 10,
  kFeatureRock = 11,
  kFeatureMargin = 12,
  kFeatureNeatline = 13,  // border lines and the bars of the border scale
};
constexpr int kSampleFeatureCount = 13;

// Palette index of a feature for pictures limited to colour_bits (1 .. 7).
uint8_t SampleIndex(SampleFeature feature, int colour_bits);

// Pixels and Mercator plane coordinates, as the reader fits them:
// x = x0 + px / ppm, y = y0 - py / ppm, with MercatorForward(lat, lon,
// lat0, lon0). lat0 is the header's projection parameter and lon0 is 0,
// which is what a reader takes for a Mercator chart.
struct SampleGeoref {
  double lat0 = 0.0;
  double lon0 = 0.0;
  double x0 = 0.0;   // plane coordinates of pixel (0, 0)
  double y0 = 0.0;
  double ppm = 1.0;  // chart pixels per projected metre

  void PixelToLatLon(double px, double py, double* lat, double* lon) const;
  void LatLonToPixel(double lat, double lon, double* px, double* py) const;
};

struct SampleChart {
  ChartDescription description;
  ChartImage image;  // empty when the options were refused
  SampleGeoref georef;
  double graticule_minutes = 0.0;  // spacing of the graticule lines
  // Pixel rectangle inside the border, the area the coverage polygon names.
  int content_left = 0, content_top = 0, content_right = 0, content_bottom = 0;
};

// Deterministic for equal options. Runs in time and memory proportional to
// width * height (about 1.3 bytes a pixel). On refused options the image is
// empty and *error says why.
SampleChart MakeSampleChart(const SampleChartOptions& options,
                            std::string* error = nullptr);

}  // namespace writer
}  // namespace orvik

#endif  // ORVIK_WRITER_SAMPLE_CHART_H
