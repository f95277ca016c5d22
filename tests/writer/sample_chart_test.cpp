// The synthetic sample chart: georeference, palettes, picture structure and
// that it encodes into a chart whose lines decode back to the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "chart_reading.h"
#include "georef/projections.h"
#include "writer/chart_writer.h"
#include "writer/sample_chart.h"

namespace {

using namespace orvik::writer;

// Generates synthetic charts and checks them from three sides: the georeference is recomputed with
// the projection functions, the picture is judged by pixel counts and neighbours, and the encoded
// chart is decoded back to the original rows. Options sets size and seed, and tests then change
// single fields. Make reports an empty picture as a failure, since that is how MakeSampleChart
// signals a refusal; the refusal test calls MakeSampleChart directly. Pixels are stored row by
// row, so y * width + x finds one.
SampleChartOptions Options(int width, int height, uint32_t seed = 1) {
  SampleChartOptions o;
  o.width = width;
  o.height = height;
  o.seed = seed;
  return o;
}

SampleChart Make(const SampleChartOptions& o) {
  std::string error;
  SampleChart chart = MakeSampleChart(o, &error);
  // EXPECT is used because the fatal ASSERT macros need a function returning void; the chart is
  // returned even after a failure.
  EXPECT_FALSE(chart.image.indices.empty()) << error;
  return chart;
}

// A run also starts at the first pixel of each row, so runs do not continue across rows. Two rows
// 1 1 2 and 2 2 2 give three runs for six pixels, an average of 2.
double AverageRunLength(const ChartImage& image) {
  long runs = 0;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.indices[static_cast<size_t>(y) * image.width];
    for (int x = 0; x < image.width; ++x)
      if (x == 0 || row[x] != row[x - 1]) ++runs;
  }
  return static_cast<double>(image.indices.size()) / runs;
}

// The map holds just the indices that occur, so a caller has to treat a missing key as a share of
// zero.
std::map<int, double> Shares(const ChartImage& image) {
  std::map<int, long> counts;
  for (uint8_t v : image.indices) ++counts[v];
  std::map<int, double> shares;
  for (const auto& c : counts)
    shares[c.first] = static_cast<double>(c.second) / image.indices.size();
  return shares;
}

TEST(SampleChart, SameOptionsGiveTheSameChartAndSeedsDiffer) {
  const SampleChart a = Make(Options(640, 480, 7));
  const SampleChart b = Make(Options(640, 480, 7));
  const SampleChart c = Make(Options(640, 480, 8));
  EXPECT_EQ(a.image.indices, b.image.indices);
  ASSERT_EQ(a.description.references.size(), b.description.references.size());
  for (size_t i = 0; i < a.description.references.size(); ++i) {
    EXPECT_EQ(a.description.references[i].lat, b.description.references[i].lat);
    EXPECT_EQ(a.description.references[i].lon, b.description.references[i].lon);
  }
  ASSERT_EQ(a.image.indices.size(), c.image.indices.size());
  size_t differing = 0;
  for (size_t i = 0; i < a.image.indices.size(); ++i)
    differing += a.image.indices[i] != c.image.indices[i];
  // At 640 x 480 more than 30720 of the 307200 pixels must differ, so a seed that merely moves a
  // few specks is not enough.
  EXPECT_GT(differing, a.image.indices.size() / 10);
}

struct GeorefCase {
  const char* what;
  int width, height;
  double lat, lon;
  // The places give either a scale or a resolution and leave the other at 0. With 0.25 pixels per
  // metre a pixel covers 4 m, which at 0.1 mm per pixel corresponds to a scale of 40000.
  int scale;
  double ppm;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const GeorefCase& c, std::ostream* os) { *os << c.what; }

class SampleGeorefTest : public ::testing::TestWithParam<GeorefCase> {};

// The reader projects each reference point with the header's projection
// parameter as reference latitude and 0 as reference longitude, and fits an
// affine map to the pixels: the points must lie on one exactly.
TEST_P(SampleGeorefTest, ReferencePointsFollowTheMercatorProjection) {
  const GeorefCase& p = GetParam();
  SampleChartOptions o = Options(p.width, p.height);
  o.centre_lat = p.lat;
  o.centre_lon = p.lon;
  o.scale = p.scale;
  o.pixels_per_metre = p.ppm;
  const SampleChart chart = Make(o);
  const ChartDescription& d = chart.description;
  ASSERT_TRUE(d.projection_parameter.has_value());
  ASSERT_EQ(d.references.size(), 9u);
  EXPECT_EQ(d.projection, "MERCATOR");

  // Nine references and nine distinct expected pixels, each found below, leave no room for a
  // duplicate or a stray point.
  std::set<std::pair<int, int>> pixels;
  std::vector<double> xs, ys;
  for (const ReferencePoint& r : d.references) {
    pixels.insert({r.x, r.y});
    double x = 0, y = 0;
    MercatorForward(r.lat, r.lon, *d.projection_parameter, 0.0, x, y);
    xs.push_back(x);
    ys.push_back(y);
  }
  // Corners, edge midpoints and centre.
  for (int px : {0, (p.width - 1) / 2, p.width - 1})
    for (int py : {0, (p.height - 1) / 2, p.height - 1})
      EXPECT_EQ(pixels.count({px, py}), 1u) << px << "," << py;

  // Affine map from the first and last points (opposite corners).
  const ReferencePoint& a = d.references.front();
  // The order of the points matters: the first must be the north-west corner and the last the
  // south-east one, or the factors below come out wrong.
  const ReferencePoint& b = d.references.back();
  const double ppm_x = (b.x - a.x) / (xs.back() - xs.front());
  // Projected y grows northwards while pixel rows grow downwards, so the projected difference is
  // taken the other way round than for x.
  const double ppm_y = (b.y - a.y) / (ys.front() - ys.back());
  EXPECT_NEAR(ppm_x / ppm_y, 1.0, 1e-9);  // square pixels
  for (size_t i = 0; i < d.references.size(); ++i) {
    const ReferencePoint& r = d.references[i];
    EXPECT_NEAR(a.x + (xs[i] - xs.front()) * ppm_x, r.x, 1e-6) << i;
    // The horizontal factor is used for the rows as well, so the points must fit one common scale
    // and not a separate one per axis.
    EXPECT_NEAR(a.y + (ys.front() - ys[i]) * ppm_x, r.y, 1e-6) << i;
    double px = 0, py = 0;
    // The chart's own conversion must agree with the points written to the header, or the two
    // would place the same position differently.
    chart.georef.LatLonToPixel(r.lat, r.lon, &px, &py);
    EXPECT_NEAR(px, r.x, 1e-6) << i;
    EXPECT_NEAR(py, r.y, 1e-6) << i;
  }

  // The centre pixel shows the requested place.
  const ReferencePoint& centre = d.references[4];
  // Of the nine points, index 4 is the middle one. A tolerance of a whole pixel is needed because
  // the middle is found by integer division: for width 1600 it is pixel 799, half a pixel from the
  // true middle at 799.5.
  double px = 0, py = 0;
  chart.georef.LatLonToPixel(p.lat, p.lon, &px, &py);
  EXPECT_NEAR(px, centre.x, 1.0);
  EXPECT_NEAR(py, centre.y, 1.0);

  // One pixel is scale * 0.1 mm on the ground near the centre (254 pixels
  // per inch); measured along a parallel, R cos(lat) d(lon).
  ASSERT_TRUE(d.scale.has_value());
  double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
  // Two places 100 pixels apart on one row share a latitude, so their longitude difference alone
  // gives the ground distance.
  chart.georef.PixelToLatLon(centre.x - 50, centre.y, &lat1, &lon1);
  chart.georef.PixelToLatLon(centre.x + 50, centre.y, &lat2, &lon2);
  // Squared eccentricity of the WGS 84 ellipsoid; together with its equatorial radius it gives the
  // radius of the parallel at this latitude.
  const double e2 = 0.0066943799901413165;
  const double phi = lat1 * M_PI / 180.0;
  const double parallel_radius =
      6378137.0 * std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double metres_per_pixel = parallel_radius * (lon2 - lon1) * M_PI / 180.0 / 100.0;
  // At scale 50000 a pixel of 0.1 mm stands for 5 m. One part in a thousand allows for the stated
  // scale being exact at just one latitude.
  EXPECT_NEAR(metres_per_pixel / (*d.scale * 1e-4), 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SampleGeorefTest,
    ::testing::Values(
        GeorefCase{"bundled", 1600, 1200, 58.9, 10.7, 50000, 0.0},
        GeorefCase{"odd_size", 1001, 777, 58.9, 10.7, 20000, 0.0},
        GeorefCase{"south_west", 800, 600, -41.3, -70.2, 80000, 0.0},
        GeorefCase{"equator", 640, 480, 0.5, 120.0, 10000, 0.0},
        GeorefCase{"by_resolution", 640, 480, 62.0, 5.0, 0, 0.25}),
    [](const ::testing::TestParamInfo<GeorefCase>& info) {
      // GoogleTest accepts letters, digits and underscores in these names, so a new case must not
      // have blanks or hyphens in its text.
      return std::string(info.param.what);
    });

TEST(SampleChart, CoverageIsTheInnerBorderAndGraticuleLinesSitOnTheirMinutes) {
  const SampleChart chart = Make(Options(1600, 1200, 3));
  const ChartImage& image = chart.image;
  const ChartDescription& d = chart.description;
  ASSERT_EQ(d.coverage.size(), 4u);
  // The coverage polygon is expected clockwise from the north-west corner. The right and bottom
  // limits are exclusive when pixels are scanned further down, yet here they serve as the border
  // position itself.
  const int corners[4][2] = {{chart.content_left, chart.content_top},
                             {chart.content_right, chart.content_top},
                             {chart.content_right, chart.content_bottom},
                             {chart.content_left, chart.content_bottom}};
  for (int i = 0; i < 4; ++i) {
    double px = 0, py = 0;
    chart.georef.LatLonToPixel(d.coverage[i].lat, d.coverage[i].lon, &px, &py);
    EXPECT_NEAR(px, corners[i][0], 1e-6);
    EXPECT_NEAR(py, corners[i][1], 1e-6);
  }
  EXPECT_GT(chart.content_left, 0);
  EXPECT_LT(chart.content_right, image.width);

  // Parallels and meridians at whole multiples of the spacing, placed with
  // the projection itself rather than the chart's helper.
  ASSERT_GT(chart.graticule_minutes, 0.0);
  const double step = chart.graticule_minutes / 60.0;
  const double lat0 = *d.projection_parameter;
  const ReferencePoint& nw = d.references.front();
  const ReferencePoint& se = d.references.back();
  double x_nw = 0, y_nw = 0, x_se = 0, y_se = 0;
  MercatorForward(nw.lat, nw.lon, lat0, 0, x_nw, y_nw);
  MercatorForward(se.lat, se.lon, lat0, 0, x_se, y_se);
  // One factor is enough for rows and columns alike, because the pixels are square.
  const double ppm = (se.x - nw.x) / (x_se - x_nw);
  int parallels = 0, meridians = 0;
  // Rounding up gives the first multiple inside the chart, also for negative latitudes. With a
  // step of 1/30 degree and a southern edge at 58.85, the quotient 1765.5 becomes 1766, or about
  // 58.867 degrees. Multiplying a whole n by the step avoids the drift of repeated addition.
  for (double n = std::ceil(se.lat / step); n * step <= nw.lat; ++n) {
    double x = 0, y = 0;
    MercatorForward(n * step, nw.lon, lat0, 0, x, y);
    const long row = std::lround((y_nw - y) * ppm);
    // Lines that fall on or beyond the outermost content rows are skipped, as the border can take
    // their place.
    if (row <= chart.content_top || row >= chart.content_bottom - 1) continue;
    ++parallels;
    int on_line = 0;
    for (int x = chart.content_left; x < chart.content_right; ++x)
      on_line += image.indices[row * image.width + x] == kFeatureGraticule;
    // Up to a tenth of the line may show other features drawn across it.
    EXPECT_GT(on_line, (chart.content_right - chart.content_left) * 9 / 10)
        << "parallel " << n * step;
  }
  for (double n = std::ceil(nw.lon / step); n * step <= se.lon; ++n) {
    double x = 0, y = 0;
    MercatorForward(nw.lat, n * step, lat0, 0, x, y);
    const long column = std::lround((x - x_nw) * ppm);
    if (column <= chart.content_left || column >= chart.content_right - 1) continue;
    ++meridians;
    int on_line = 0;
    for (int y = chart.content_top; y < chart.content_bottom; ++y)
      on_line += image.indices[y * image.width + column] == kFeatureGraticule;
    EXPECT_GT(on_line, (chart.content_bottom - chart.content_top) * 9 / 10)
        << "meridian " << n * step;
  }
  // These bounds keep the chosen spacing useful: at least two lines each way, but no more than 22
  // altogether. They also stop the loops above from passing with nothing examined.
  EXPECT_GE(parallels, 2);
  EXPECT_GE(meridians, 2);
  EXPECT_LE(parallels + meridians, 22);
}

// Long runs as in a scanned chart, and every kind of feature present.
TEST(SampleChart, PictureHasChartLikeRunsAndFeatures) {
  for (const auto& size : {std::pair<int, int>{1600, 1200}, {2000, 1500}}) {
    for (uint32_t seed : {1u, 2u, 5u}) {
      SCOPED_TRACE(testing::Message() << size.first << "x" << size.second
                                      << " seed " << seed);
      const SampleChart chart = Make(Options(size.first, size.second, seed));
      EXPECT_GT(AverageRunLength(chart.image), 8.0);
      const std::map<int, double> share = Shares(chart.image);
      // Returns 0 for a feature that does not occur, so the comparisons below fail cleanly instead
      // of looking up a missing key.
      auto at = [&](int f) {
        auto it = share.find(f);
        return it == share.end() ? 0.0 : it->second;
      };
      int sea_bands = 0;
      // A band counts when it fills more than half a percent of the picture, about 9600 pixels at
      // 1600 x 1200. Four of the five must do so, which lets a seed lose one.
      for (int f : {kFeatureSeaDeep, kFeatureSea20, kFeatureSea10,
                    kFeatureSea5, kFeatureSea2})
        sea_bands += at(f) > 0.005;
      EXPECT_GE(sea_bands, 4);
      EXPECT_GT(at(kFeatureLandLow) + at(kFeatureLandHigh), 0.05);
      EXPECT_GT(at(kFeatureSeaDeep) + at(kFeatureSea20) + at(kFeatureSea10) +
                    at(kFeatureSea5) + at(kFeatureSea2),
                0.3);
      for (int f : {kFeatureCoast, kFeatureContour, kFeatureGraticule,
                    kFeatureRock, kFeatureMargin, kFeatureNeatline})
        EXPECT_GT(at(f), 0.0) << "feature " << f;
      // Index 0 must not appear in the default picture; the features are numbered from 1 up to and
      // including kSampleFeatureCount.
      for (const auto& s : share) {
        EXPECT_GE(s.first, 1);
        EXPECT_LE(s.first, kSampleFeatureCount);
      }
    }
  }
}

// The coast lies on both sides of the shore, so no land pixel touches water.
TEST(SampleChart, CoastSeparatesLandFromWater) {
  const SampleChart chart = Make(Options(800, 600, 4));
  const ChartImage& im = chart.image;
  auto at = [&](int x, int y) { return im.indices[static_cast<size_t>(y) * im.width + x]; };
  auto land = [](int f) { return f == kFeatureLandLow || f == kFeatureLandHigh; };
  // The range test relies on the sea features being numbered consecutively from kFeatureSeaDeep to
  // kFeatureSea2. A feature inserted between them would count as water here.
  auto water = [](int f) { return f >= kFeatureSeaDeep && f <= kFeatureSea2; };
  // The outermost pixels are left out so that all four neighbours exist. Diagonal contact is not
  // tested, and looking from the land side suffices because touching is mutual.
  for (int y = 1; y + 1 < im.height; ++y) {
    for (int x = 1; x + 1 < im.width; ++x) {
      const int n[4] = {at(x - 1, y), at(x + 1, y), at(x, y - 1), at(x, y + 1)};
      if (!land(at(x, y))) continue;
      for (int v : n) EXPECT_FALSE(water(v)) << x << "," << y;
    }
  }
}

TEST(SampleChart, EveryPaletteNamesEveryIndexThePictureUses) {
  for (int bits = 1; bits <= 7; ++bits) {
    SCOPED_TRACE(testing::Message() << "colour bits " << bits);
    SampleChartOptions o = Options(480, 360, 2);
    o.colour_bits = bits;
    const SampleChart chart = Make(o);
    std::set<int> used(chart.image.indices.begin(), chart.image.indices.end());
    // The highest index has to fit the colour bits: with 3 bits it may be at most 7.
    EXPECT_LT(*used.rbegin(), 1 << bits);
    // With one bit just 0 and 1 are possible, so two used indices mean both occur, and each
    // palette must then name entry 0 as well.
    EXPECT_GE(used.size(), bits == 1 ? 2u : 3u);
    for (const char* tag : {"RGB", "DAY", "DSK", "NGT", "NGR", "GRY"}) {
      auto found = chart.description.palettes.find(tag);
      ASSERT_NE(found, chart.description.palettes.end()) << tag;
      std::set<int> named;
      for (const PaletteEntry& e : found->second) named.insert(e.index);
      for (int index : used) EXPECT_EQ(named.count(index), 1u) << tag << " " << index;
      // A reader keeps one table entry per record plus entry 0.
      EXPECT_LE(*named.rbegin(), static_cast<int>(found->second.size())) << tag;
    }
  }
}

TEST(SampleChart, SchemesDifferAsDayDuskAndNight) {
  const SampleChart chart = Make(Options(320, 240));
  const auto& palettes = chart.description.palettes;
  auto brightness = [&](const char* tag) {
    long sum = 0;
    // Adds all components over the whole palette, so the figures compare just as long as the
    // schemes list the same entries.
    for (const PaletteEntry& e : palettes.at(tag)) sum += e.r + e.g + e.b;
    return sum;
  };
  const long day = brightness("DAY");
  EXPECT_NEAR(static_cast<double>(brightness("DSK")) / day, 0.5, 0.02);
  // Night must stay below a fifth of the day's total; multiplying keeps the comparison in whole
  // numbers.
  EXPECT_LT(brightness("NGT") * 5, day);
  for (const PaletteEntry& e : palettes.at("GRY")) {
    EXPECT_EQ(e.r, e.g);
    EXPECT_EQ(e.g, e.b);
  }
  // Deep water is the paper white of the day chart, shallows are bluer.
  auto colour = [&](const char* tag, int index) {
    for (const PaletteEntry& e : palettes.at(tag))
      if (e.index == index) return e;
    // A missing index is recorded as a failure, and an empty entry is returned because the lambda
    // must still yield a value.
    ADD_FAILURE() << tag << " lacks " << index;
    return PaletteEntry{};
  };
  const PaletteEntry deep = colour("DAY", kFeatureSeaDeep);
  const PaletteEntry shallow = colour("DAY", kFeatureSea2);
  // The sum reaches 765 when each component is at its full 255.
  EXPECT_EQ(deep.r + deep.g + deep.b, 3 * 255);
  EXPECT_LT(shallow.r, shallow.b);
}

TEST(SampleChart, RefusesOptionsItCannotDraw) {
  struct Case {
    const char* what;
    void (*change)(SampleChartOptions&);
  };
  // Each entry changes one thing. The square of 65536 is 2 to the power 32, which no longer fits
  // in 32 bits. Scale 0 is refused here because the resolution keeps its default, whereas the
  // georeference case with scale 0 supplies 0.25 pixels per metre.
  const Case cases[] = {
      {"narrow", [](SampleChartOptions& o) { o.width = 31; }},
      {"no height", [](SampleChartOptions& o) { o.height = 0; }},
      {"too many pixels", [](SampleChartOptions& o) { o.width = o.height = 65536; }},
      {"polar", [](SampleChartOptions& o) { o.centre_lat = 81; }},
      {"not a number", [](SampleChartOptions& o) { o.centre_lat = NAN; }},
      {"across 180", [](SampleChartOptions& o) { o.centre_lon = 179.998; }},
      {"no colour bits", [](SampleChartOptions& o) { o.colour_bits = 0; }},
      {"eight colour bits", [](SampleChartOptions& o) { o.colour_bits = 8; }},
      {"scale 0", [](SampleChartOptions& o) { o.scale = 0; }},
      {"negative resolution", [](SampleChartOptions& o) { o.pixels_per_metre = -1; }},
  };
  for (const Case& c : cases) {
    SampleChartOptions o = Options(200, 150);
    c.change(o);
    std::string error;
    const SampleChart chart = MakeSampleChart(o, &error);
    // A refusal must give both signs, an empty picture and a message, since callers may look at
    // either.
    EXPECT_TRUE(chart.image.indices.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// The chart encodes in both index modes at the depths its picture is made
// for, and every stored line decodes back to the picture's row.
TEST(SampleChart, EncodesAndDecodesAtSeveralDepths) {
  for (IndexMode mode : {IndexMode::kTrailing, IndexMode::kRegion3}) {
    for (int depth : {1, 2, 3, 4, 7}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " region3 "
                                      << (mode == IndexMode::kRegion3));
      SampleChartOptions o = Options(400, 300, 9);
      // The picture is drawn for the same number of bits it is stored with; a larger index would
      // not fit the line coding.
      o.colour_bits = depth;
      const SampleChart chart = Make(o);
      WriteOptions w;
      w.depth = depth;
      w.index_mode = mode;
      std::string error;
      ChartLayout layout;
      const std::vector<uint8_t> bytes =
          BuildChartBytes(chart.description, chart.image, w, &error, &layout);
      ASSERT_FALSE(bytes.empty()) << error;
      const chart_reading::Header header = chart_reading::ReadHeader(bytes);
      EXPECT_TRUE(header.terminated);
      int refs = 0, plys = 0;
      for (const std::string& r : header.records) {
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test; the comparison adds 1 or 0.
        refs += r.rfind("REF/", 0) == 0;
        plys += r.rfind("PLY/", 0) == 0;
      }
      EXPECT_EQ(refs, 9);
      EXPECT_EQ(plys, 4);
      // The loop below indexes the offsets for 300 rows, so a wrong count has to end the test
      // here.
      ASSERT_EQ(layout.line_offsets.size(), 300u);
      for (int y = 0; y < 300; ++y) {
        const size_t start = layout.line_offsets[y];
        // A line ends where the next begins. Row 299 has no successor, so lines_end closes it and
        // keeps the index data that may follow out of the last line.
        const size_t end = y + 1 < 300 ? layout.line_offsets[y + 1] : layout.lines_end;
        const auto line = chart_reading::DecodeLine(bytes.data() + start,
                                                    end - start, 400, depth);
        // A line that cannot be decoded has no pixels to compare, so this check must come before
        // line is dereferenced.
        ASSERT_TRUE(line.has_value()) << "line " << y;
        const uint8_t* row = &chart.image.indices[static_cast<size_t>(y) * 400];
        ASSERT_TRUE(std::equal(row, row + 400, line->pixels.begin())) << "line " << y;
      }
    }
  }
}

}  // namespace
