// A fictional coast drawn from a smooth height field: a tilted plane plus
// value noise and a few elliptic shoals, sampled on a coarse grid and
// interpolated, so that the cost per pixel stays a handful of operations.
#include "writer/sample_chart.h"
#include "writer/sample_chart_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "georef/projections.h"

namespace orvik {
namespace writer {
namespace {

// Draws a complete synthetic chart, image and description, from one set of options.
// MakeSampleChart checks the options and fixes a Mercator georeference, then paints layers into
// one image: terrain from a coarse height grid, coast and contours, rocks, graticule, frame and
// optional marks. The order matters, since edges are found by comparing terrain features, rocks
// look at the water beneath them and later layers overwrite earlier ones. Pixels hold feature
// numbers until the end, when depths below 4 bits are reduced through SampleIndex, which the
// palettes use as well. Random choices come from generators started from the seed, so adding or
// moving a draw changes everything drawn after it from the same state.
constexpr double kPiValue = 3.141592653589793;
constexpr double kWgs84E2 = 0.0066943799901413165;
// Metres on the ground per pixel at scale 1:1, for 254 pixels per inch.
constexpr double kMetresPerPixelPerScale = 0.0254 / 254.0;
constexpr int kGridStep = 4;  // pixels between samples of the height field

// Heights below 0 are sea; the band limits stand for 2, 5, 10 and 20 m.
constexpr float kBand2 = -0.02f;
constexpr float kBand5 = -0.05f;
constexpr float kBand10 = -0.10f;
constexpr float kBand20 = -0.17f;
constexpr float kHighLand = 0.09f;

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Our own generator and hash: the standard distributions differ between
// libraries, and the picture must not.
uint64_t SplitMix(uint64_t& state) {
  // The state is advanced in place, so successive calls give successive numbers. Unsigned
  // arithmetic wraps by definition, which the multiplications rely on.
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53 for a fraction
// from 0 to just under 1.
double Uniform(uint64_t& state, double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(SplitMix(state) >> 11) *
                           (1.0 / 9007199254740992.0));
}

// Lattice value in [-1, 1] for cell corner (i, j) of one noise layer.
float Lattice(int64_t i, int64_t j, uint64_t layer_key) {
  // The value depends on nothing but the arguments, so neighbouring cells agree on the corners
  // they share and the noise has no jumps. Different multipliers for i and j keep (i, j) and (j,
  // i) apart.
  uint64_t h = layer_key ^ (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4Full);
  h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 32)) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  // The top 24 bits become the value: 0 gives -1, 8388608 gives 0, and the largest stays just
  // below 1.
  return static_cast<float>(static_cast<double>(h >> 40) *
                                (2.0 / 16777216.0) -
                            1.0);
}

// Eases t from 0 to 1 with zero slope at both ends, so the noise shows no creases where cells
// meet: 0.25 becomes 0.15625 and 0.5 stays 0.5.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

struct Blob {  // an elliptic shoal or island added to the height field
  // The centre is in pixels. The half axes are stored as reciprocals, so that the test for each
  // sample multiplies instead of dividing.
  double cx, cy, cos_a, sin_a, inv_a, inv_b, height;
};

// Height field samples at pixels (kGridStep * i, kGridStep * j).
struct HeightGrid {
  int columns = 0;
  int rows = 0;
  std::vector<float> values;
  // Row-major and without a range check; i and j must lie inside the grid.
  float At(int i, int j) const {
    return values[static_cast<size_t>(j) * columns + i];
  }
};

HeightGrid MakeHeightGrid(int width, int height, uint32_t seed) {
  HeightGrid grid;
  // Interpolation reads the sample after the one at or before a pixel. For width 33 the last
  // pixel, 32, uses samples 8 and 9, and 33 / 4 + 2 gives the 10 columns this needs.
  grid.columns = width / kGridStep + 2;
  grid.rows = height / kGridStep + 2;
  grid.values.assign(static_cast<size_t>(grid.columns) * grid.rows, 0.0f);
  uint64_t rng = 0x5EEDC0A57ull ^ (static_cast<uint64_t>(seed) << 17);

  // The land rises towards one side, roughly north-east, so every chart has
  // both a coast and open water.
  const double angle = Uniform(rng, -0.6, 0.3) - kPiValue / 4.0;
  const double half_diagonal =
      0.5 * std::sqrt(static_cast<double>(width) * width +
                      static_cast<double>(height) * height);
  // The height changes by 0.6 over half the diagonal. The angle lies between about -1.39 and -0.49
  // radians, so the plane rises to the right and, as rows count downwards, towards the top.
  const float plane_x = static_cast<float>(std::cos(angle) * 0.6 / half_diagonal);
  const float plane_y = static_cast<float>(std::sin(angle) * 0.6 / half_diagonal);
  // Chosen so that the plane is -0.01 at the centre of the image, just below sea level, which puts
  // the coast near the middle before noise is added.
  const float plane_c = static_cast<float>(-0.01 - plane_x * 0.5 * width -
                                           plane_y * 0.5 * height);

  struct Layer {
    double inverse_wavelength, offset_x, offset_y;
    float amplitude;
    uint64_t key;
  };
  std::vector<Layer> layers;
  double wavelength = std::max(width, height) * 0.5;
  float amplitude = 0.3f;
  // Each layer has half the wavelength and 0.6 of the amplitude of the one before. A longer side
  // of 1000 gives wavelengths 500, 250, 125, 62.5 and 31.25; a side below 48 gives no layers at
  // all.
  for (int k = 0; wavelength >= 24.0; ++k) {
    // Braces evaluate their items from left to right, which fixes the order of the random draws.
    // Arguments in parentheses would leave that order to the compiler.
    layers.push_back({1.0 / wavelength, Uniform(rng, 0, 1000),
                      Uniform(rng, 0, 1000), amplitude,
                      SplitMix(rng) ^ static_cast<uint64_t>(k)});
    wavelength *= 0.5;
    amplitude *= 0.6f;
  }

  for (int j = 0; j < grid.rows; ++j) {
    float* row = &grid.values[static_cast<size_t>(j) * grid.columns];
    const double py = static_cast<double>(j) * kGridStep;
    for (int i = 0; i < grid.columns; ++i)
      row[i] = plane_c + plane_x * static_cast<float>(i * kGridStep) +
               plane_y * static_cast<float>(py);
    // What depends only on the row is worked out once per layer, outside the loop over columns.
    for (const Layer& layer : layers) {
      const double v = py * layer.inverse_wavelength + layer.offset_y;
      const double cell_y = std::floor(v);
      const int64_t iy = static_cast<int64_t>(cell_y);
      const float fy = Smooth(static_cast<float>(v - cell_y));
      int64_t cached_ix = INT64_MIN;
      float top = 0, bottom = 0, top_right = 0, bottom_right = 0;
      for (int i = 0; i < grid.columns; ++i) {
        const double u = static_cast<double>(i) * kGridStep *
                             layer.inverse_wavelength +
                         layer.offset_x;
        const double cell_x = std::floor(u);
        const int64_t ix = static_cast<int64_t>(cell_x);
        // At wavelength 500 a cell covers 125 samples, so its four corners are hashed once and
        // reused. The starting value matches no real cell, which forces a load at the first
        // sample.
        if (ix != cached_ix) {  // cells span several samples
          cached_ix = ix;
          top = Lattice(ix, iy, layer.key);
          bottom = Lattice(ix, iy + 1, layer.key);
          top_right = Lattice(ix + 1, iy, layer.key);
          bottom_right = Lattice(ix + 1, iy + 1, layer.key);
        }
        const float fx = Smooth(static_cast<float>(u - cell_x));
        const float left = top + (bottom - top) * fy;
        const float right = top_right + (bottom_right - top_right) * fy;
        row[i] += layer.amplitude * (left + (right - left) * fx);
      }
    }
  }

  // Shoals and islands: where the field is shallow they break the surface.
  const double area = static_cast<double>(width) * height;
  // Grows with the area: 1000 by 1000 pixels gives 4 + 5 = 9 blobs.
  const int blob_count = 4 + static_cast<int>(area / (420.0 * 420.0));
  const double size = std::min(width, height);
  for (int n = 0; n < blob_count; ++n) {
    // The long half axis is 2 to 8 percent of the shorter side, with that side counted as at most
    // 2400 pixels, so it stays within 192 pixels.
    const double a = Uniform(rng, 0.02, 0.08) * std::min(size, 2400.0);
    const double b = a * Uniform(rng, 0.35, 1.0);
    const double t = Uniform(rng, 0, kPiValue);
    const Blob blob{Uniform(rng, 0, width), Uniform(rng, 0, height),
                    std::cos(t), std::sin(t), 1.0 / a, 1.0 / b,
                    Uniform(rng, 0.04, 0.14)};
    // The short half axis never exceeds a, so a box of a on every side holds the ellipse at any
    // rotation. Clamping keeps blobs near the border inside the grid.
    const int i0 = std::max(0, static_cast<int>((blob.cx - a) / kGridStep));
    const int i1 = std::min(grid.columns - 1,
                            static_cast<int>((blob.cx + a) / kGridStep) + 1);
    const int j0 = std::max(0, static_cast<int>((blob.cy - a) / kGridStep));
    const int j1 = std::min(grid.rows - 1,
                            static_cast<int>((blob.cy + a) / kGridStep) + 1);
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const double dx = i * kGridStep - blob.cx;
        const double dy = j * kGridStep - blob.cy;
        const double p = (dx * blob.cos_a + dy * blob.sin_a) * blob.inv_a;
        const double q = (dy * blob.cos_a - dx * blob.sin_a) * blob.inv_b;
        const double r2 = p * p + q * q;
        if (r2 >= 1.0) continue;
        // The squared falloff gives full height at the centre, a quarter of it at r2 = 0.5, and
        // reaches the rim with no step or crease.
        const double s = 1.0 - r2;
        grid.values[static_cast<size_t>(j) * grid.columns + i] +=
            static_cast<float>(blob.height * s * s);
      }
    }
  }
  return grid;
}

// A height equal to a limit falls in the deeper band: exactly 0 is sea, and exactly kBand2 is
// kFeatureSea5.
uint8_t Terrain(float h) {
  if (h > 0.0f) return h > kHighLand ? kFeatureLandHigh : kFeatureLandLow;
  if (h > kBand2) return kFeatureSea2;
  if (h > kBand5) return kFeatureSea5;
  if (h > kBand10) return kFeatureSea10;
  if (h > kBand20) return kFeatureSea20;
  return kFeatureSeaDeep;
}

void DrawTerrain(const HeightGrid& grid, ChartImage* image) {
  const int width = image->width;
  // Blends two grid rows into one value per column, once per pixel row, so that each pixel then
  // needs only a blend along x. Row 6 lies halfway between grid rows 1 and 2.
  std::vector<float> row_values(grid.columns);
  for (int y = 0; y < image->height; ++y) {
    const int j = y / kGridStep;
    const float fy = static_cast<float>(y % kGridStep) / kGridStep;
    for (int i = 0; i < grid.columns; ++i) {
      const float a = grid.At(i, j);
      row_values[i] = a + (grid.At(i, j + 1) - a) * fy;
    }
    uint8_t* out = &image->indices[static_cast<size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const int i = x / kGridStep;
      const float fx = static_cast<float>(x % kGridStep) / kGridStep;
      const float a = row_values[i];
      out[x] = Terrain(a + (row_values[i + 1] - a) * fx);
    }
  }
}

bool IsLand(uint8_t f) {
  return f == kFeatureLandLow || f == kFeatureLandHigh;
}

// The coast takes the pixels on both sides of the land-sea boundary; a depth
// contour takes the pixel on the near side of a band change, seen from the
// left and from above, which keeps it one pixel wide.
void DrawEdges(ChartImage* image) {
  const int width = image->width;
  const int height = image->height;
  // Copies of the unchanged rows. The image is overwritten in place, and comparing with pixels
  // already turned into coast or contour would create false edges.
  std::vector<uint8_t> above(width), current(width);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &image->indices[static_cast<size_t>(y) * width];
    std::copy(row, row + width, current.begin());
    const uint8_t* below =
        y + 1 < height ? row + width : current.data();  // not yet changed
    // At the top and bottom rows the row stands in for its missing neighbour, so the image border
    // itself does not count as an edge.
    const uint8_t* up = y > 0 ? above.data() : current.data();
    for (int x = 0; x < width; ++x) {
      const uint8_t self = current[x];
      const uint8_t left = x > 0 ? current[x - 1] : self;
      const uint8_t right = x + 1 < width ? current[x + 1] : self;
      const bool land = IsLand(self);
      if (land != IsLand(left) || land != IsLand(right) ||
          land != IsLand(up[x]) || land != IsLand(below[x])) {
        // Coast is tested first and wins over a contour, so the branch below sees only sea pixels
        // whose neighbours are all sea. A change between low and high land draws nothing.
        row[x] = kFeatureCoast;
      } else if (!land && ((left != self) || (up[x] != self))) {
        row[x] = kFeatureContour;
      }
    }
    // The unchanged copy of this row serves as the upper neighbour of the next; the other buffer
    // is refilled there.
    above.swap(current);
  }
}

void DrawRocks(uint64_t& rng, int left, int top, int right, int bottom,
               ChartImage* image) {
  const int width = image->width;
  const double area = static_cast<double>(right - left) * (bottom - top);
  // These are attempts, not rocks, as those landing outside shallow water are dropped. A 960 by
  // 960 area gives 57 + 8 = 65.
  const int attempts = static_cast<int>(area / 16000.0) + 8;
  const int radius = std::min(right - left, bottom - top) >= 400 ? 2 : 1;
  for (int n = 0; n < attempts; ++n) {
    // Keeping the centre a radius away from the sides keeps the whole stamp within the rectangle,
    // so the writes below need no range check.
    const int cx = static_cast<int>(Uniform(rng, left + radius, right - radius));
    const int cy = static_cast<int>(Uniform(rng, top + radius, bottom - radius));
    const uint8_t here = image->indices[static_cast<size_t>(cy) * width + cx];
    if (here != kFeatureSea2 && here != kFeatureSea5 && here != kFeatureSea10)
      continue;
    // Radius 1 fills a 3 by 3 square; radius 2 fills 5 by 5 without its four corners, whose
    // squared distance 8 exceeds 5.
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (dx * dx + dy * dy <= radius * radius + 1)
          image->indices[static_cast<size_t>(cy + dy) * width + cx + dx] =
              kFeatureRock;
  }
}

// The widest spacing, in minutes, that still puts three lines across the
// shorter side of the chart.
double GraticuleMinutes(double lat_span_deg, double lon_span_deg) {
  static const double kChoices[] = {600, 300, 120, 60, 30,  15,  10,
                                    5,   2,   1,   0.5, 0.25, 0.2, 0.1};
  // The choices run from wide to narrow, so the first that fits is the widest. A span of half a
  // degree is 30 minutes: 15 gives only 2 intervals, 10 gives 3 and is chosen.
  const double span = std::min(lat_span_deg, lon_span_deg) * 60.0;
  for (double m : kChoices)
    if (span / m >= 3.0) return m;
  // For a chart too small for any choice, the finest spacing is used, even though fewer than three
  // intervals fit.
  return kChoices[sizeof kChoices / sizeof kChoices[0] - 1];
}

// Mercator scale factor of the plane used here (radius 0.9996 a).
double ScaleFactor(double lat) {
  // Plane metres per metre on the ground at this latitude, on the ellipsoid: 0.9996 at the equator
  // and about 1.994 at 60 degrees.
  const double s = std::sin(lat * kPiValue / 180.0);
  return 0.9996 * std::sqrt(1.0 - kWgs84E2 * s * s) /
         std::cos(lat * kPiValue / 180.0);
}

struct Colour {
  uint8_t r, g, b;
};

// Day colours, in feature order from kFeatureSeaDeep: paper-chart white deep
// water to light blue shallows, buff land, dark lines.
const std::array<Colour, kSampleFeatureCount> kDayColours = {{
    {255, 255, 255}, {230, 242, 250}, {208, 230, 246}, {182, 214, 240},
    {156, 198, 232}, {245, 228, 178}, {226, 202, 142}, {26, 26, 26},
    {104, 134, 168}, {48, 48, 48},    {0, 0, 0},       {255, 255, 255},
    {0, 0, 0},
}};

// Night colours: dark water, dark brown land, dim red lines.
const std::array<Colour, kSampleFeatureCount> kNightColours = {{
    {6, 8, 16},  {8, 11, 22}, {10, 14, 28}, {12, 17, 34}, {14, 20, 40},
    {36, 24, 10}, {44, 28, 12}, {110, 22, 22}, {60, 30, 34}, {84, 20, 20},
    {124, 24, 24}, {0, 0, 0},  {110, 20, 20},
}};

Colour Luminance(Colour c) {
  // The weights add up to 1000 and the 500 rounds to nearest: (245, 228, 178) gives 227.
  const uint8_t v = static_cast<uint8_t>((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000);
  return {v, v, v};
}

// The two vectors run in parallel, so shown_as must be at least as long as indices. The function
// passed in selects the colour scheme.
std::vector<PaletteEntry> Palette(const std::vector<uint8_t>& indices,
                                  const std::vector<SampleFeature>& shown_as,
                                  Colour (*colour)(SampleFeature)) {
  std::vector<PaletteEntry> entries;
  for (size_t k = 0; k < indices.size(); ++k) {
    const Colour c = colour(shown_as[k]);
    entries.push_back({indices[k], c.r, c.g, c.b});
  }
  return entries;
}

// Features count from 1 and the colour tables from 0.
Colour DayColour(SampleFeature f) { return kDayColours[f - 1]; }
Colour DuskColour(SampleFeature f) {
  const Colour c = kDayColours[f - 1];
  return {static_cast<uint8_t>(c.r / 2), static_cast<uint8_t>(c.g / 2),
          static_cast<uint8_t>(c.b / 2)};
}
Colour NightColour(SampleFeature f) { return kNightColours[f - 1]; }
Colour NightRedColour(SampleFeature f) {
  const Colour grey = Luminance(kDayColours[f - 1]);
  // A grey of 227 becomes red 90, green 11 and no blue.
  return {static_cast<uint8_t>(grey.r * 2 / 5), static_cast<uint8_t>(grey.r / 20), 0};
}
Colour GreyColour(SampleFeature f) { return Luminance(kDayColours[f - 1]); }

void AddPalettes(int colour_bits, ChartDescription* d) {
  // Each index is coloured as the first feature that maps to it.
  std::vector<uint8_t> indices;
  std::vector<SampleFeature> shown_as;
  for (int f = 1; f <= kSampleFeatureCount; ++f) {
    const uint8_t index = SampleIndex(static_cast<SampleFeature>(f), colour_bits);
    // At 3 bits, kFeatureSea20 and kFeatureSea10 share index 2; only the earlier one in feature
    // order adds an entry, which keeps each index unique within a palette.
    if (std::find(indices.begin(), indices.end(), index) != indices.end())
      continue;
    indices.push_back(index);
    shown_as.push_back(static_cast<SampleFeature>(f));
  }
  d->palettes["RGB"] = Palette(indices, shown_as, DayColour);
  d->palettes["DAY"] = Palette(indices, shown_as, DayColour);
  d->palettes["DSK"] = Palette(indices, shown_as, DuskColour);
  d->palettes["NGT"] = Palette(indices, shown_as, NightColour);
  d->palettes["NGR"] = Palette(indices, shown_as, NightRedColour);
  d->palettes["GRY"] = Palette(indices, shown_as, GreyColour);
}

}  // namespace

// Both the pixels and the palettes go through this mapping, so a change here keeps them in step.
uint8_t SampleIndex(SampleFeature feature, int colour_bits) {
  if (colour_bits >= 4) return feature;
  switch (colour_bits) {
    case 3:
      switch (feature) {
        case kFeatureSeaDeep: case kFeatureMargin: return 1;
        case kFeatureSea20: case kFeatureSea10: return 2;
        case kFeatureSea5: case kFeatureSea2: return 3;
        case kFeatureLandLow: return 4;
        case kFeatureLandHigh: return 5;
        case kFeatureContour: return 7;
        default: return 6;  // lines and rocks
      }
    case 2:
      switch (feature) {
        case kFeatureLandLow: case kFeatureLandHigh: return 2;
        case kFeatureCoast: case kFeatureGraticule: case kFeatureRock:
        case kFeatureNeatline: return 3;
        default: return 1;  // water, contours and margin
      }
    // The 2-bit and 3-bit mappings leave index 0 unused; with one bit there is no room for that,
    // so water takes it.
    default:  // one bit: water and margin on 0, land and lines on 1
      switch (feature) {
        case kFeatureSeaDeep: case kFeatureSea20: case kFeatureSea10:
        case kFeatureSea5: case kFeatureSea2: case kFeatureContour:
        case kFeatureMargin: return 0;
        default: return 1;
      }
  }
}

void SampleGeoref::PixelToLatLon(double px, double py, double* lat,
                                 double* lon) const {
  // (x0, y0) is the plane position of pixel (0, 0) and ppm is pixels per plane metre. Rows count
  // downwards while y grows northwards, hence the minus sign.
  MercatorInverse(x0 + px / ppm, y0 - py / ppm, lat0, lon0, *lat, *lon);
}

void SampleGeoref::LatLonToPixel(double lat, double lon, double* px,
                                 double* py) const {
  double x = 0, y = 0;
  MercatorForward(lat, lon, lat0, lon0, x, y);
  *px = (x - x0) * ppm;
  *py = (y0 - y) * ppm;
}

// On failure the error text is set and the chart comes back only partly filled. All checks are
// made before the image is allocated, so a failed chart has no pixels.
SampleChart MakeSampleChart(const SampleChartOptions& o, std::string* error) {
  SampleChart chart;
  const int w = o.width;
  const int h = o.height;
  // The product is taken in double because 65536 by 65536 would overflow an int.
  if (w < 32 || h < 32 || w > 65536 || h > 65536 ||
      static_cast<double>(w) * h > 2147483647.0) {
    Fail(error, "width and height must be 32 .. 65536, at most 2^31 pixels");
    return chart;
  }
  // Written as negated comparisons so that NaN is refused too.
  if (!(std::fabs(o.centre_lat) <= 80.0) || !(std::fabs(o.centre_lon) <= 180.0)) {
    Fail(error, "centre must lie within 80 degrees of the equator");
    return chart;
  }
  if (o.colour_bits < 1 || o.colour_bits > 7) {
    Fail(error, "colour bits must be 1 .. 7");
    return chart;
  }
  const double k = ScaleFactor(o.centre_lat);
  double ppm = o.pixels_per_metre;
  int scale = o.scale;
  // A positive pixels per metre takes precedence over the scale, and exactly 0 selects the scale.
  // Negative, infinite and NaN values fail in the next branch.
  if (ppm > 0.0 && std::isfinite(ppm)) {
    const double native = 1.0 / (ppm * k) / kMetresPerPixelPerScale;
    // Also keeps the rounded scale within the range of an int.
    if (!(native >= 1.0 && native <= 1e9)) {
      Fail(error, "pixels per metre gives no scale between 1 and 1e9");
      return chart;
    }
    scale = static_cast<int>(std::lround(native));
  } else if (ppm != 0.0 || scale < 1) {
    Fail(error, "need a scale of 1 or more, or pixels per metre above 0");
    return chart;
  } else {
    // At scale 50000 a pixel covers 50000 * 0.0001 = 5 metres of ground; on the equator that is
    // 4.998 plane metres, so ppm is about 0.2001.
    ppm = 1.0 / (scale * kMetresPerPixelPerScale * k);
  }

  SampleGeoref& g = chart.georef;
  g.lat0 = o.centre_lat;
  g.lon0 = 0.0;
  g.ppm = ppm;
  double xc = 0, yc = 0;
  MercatorForward(o.centre_lat, o.centre_lon, g.lat0, g.lon0, xc, yc);
  // The integer halves put the requested centre exactly on a whole pixel: for width 33, on column
  // 16.
  g.x0 = xc - (w / 2) / ppm;
  g.y0 = yc + (h / 2) / ppm;
  double north = 0, south = 0, west = 0, east = 0;
  g.PixelToLatLon(0, 0, &north, &west);
  g.PixelToLatLon(w - 1, h - 1, &south, &east);
  if (!(north <= 85.0 && south >= -85.0 && west >= -180.0 && east <= 180.0)) {
    Fail(error, "chart reaches past 85 degrees or across 180 degrees");
    return chart;
  }

  // Frame: margin, outer line, bar band of the border scale, inner line.
  const int shorter = std::min(w, h);
  const int margin = std::max(4, shorter / 50);
  const int line = shorter >= 1000 ? 2 : 1;
  const int band = std::max(3, shorter / 160);
  const int inset = margin + 2 * line + band;
  chart.content_left = inset;
  chart.content_top = inset;
  chart.content_right = w - inset;
  chart.content_bottom = h - inset;

  ChartImage& image = chart.image;
  image.width = w;
  image.height = h;
  image.indices.assign(static_cast<size_t>(w) * h, 0);
  {
    // The inner block frees the height grid as soon as the terrain is drawn.
    const HeightGrid grid = MakeHeightGrid(w, h, o.seed);
    DrawTerrain(grid, &image);
  }
  // Has to follow the terrain directly: rocks or graticule lines would be taken for band changes
  // and outlined.
  DrawEdges(&image);
  // A generator state of its own, so that the rocks do not depend on how many numbers the height
  // field drew.
  uint64_t rng = 0xB0CC5ull ^ (static_cast<uint64_t>(o.seed) << 23);
  DrawRocks(rng, inset, inset, w - inset, h - inset, &image);

  // Graticule: in Mercator, parallels are rows and meridians columns.
  const double minutes = GraticuleMinutes(north - south, east - west);
  chart.graticule_minutes = minutes;
  const double step = minutes / 60.0;
  // Latitudes are whole multiples of the step, computed afresh rather than summed up, so rounding
  // errors do not accumulate across the chart.
  for (double n = std::ceil(south / step); n * step <= north; n += 1.0) {
    const double lat = n * step;
    double px = 0, py = 0;
    g.LatLonToPixel(lat, o.centre_lon, &px, &py);
    const long row = std::lround(py);
    // Lines that would fall in the frame are left out; this also keeps the row inside the image.
    if (row < inset || row >= h - inset) continue;
    std::fill_n(&image.indices[static_cast<size_t>(row) * w + inset],
                w - 2 * inset, kFeatureGraticule);
  }
  for (double n = std::ceil(west / step); n * step <= east; n += 1.0) {
    const double lon = n * step;
    double px = 0, py = 0;
    g.LatLonToPixel(o.centre_lat, lon, &px, &py);
    const long column = std::lround(px);
    if (column < inset || column >= w - inset) continue;
    for (int y = inset; y < h - inset; ++y)
      image.indices[static_cast<size_t>(y) * w + column] = kFeatureGraticule;
  }

  // Frame, with bars of a fifth of the graticule spacing between the lines.
  const double bar = step / 5.0;
  std::vector<uint8_t> column_bar(w), row_bar(h);
  for (int x = 0; x < w; ++x) {
    double lat = 0, lon = 0;
    g.PixelToLatLon(x, 0, &lat, &lon);
    // Rounding down keeps the bars alternating through zero: -0.5 goes to -1, an odd bar, and 0.5
    // to 0, an even one. Truncation would merge the two bars beside zero. Comparing with 0 works
    // for negative remainders as well.
    column_bar[x] = static_cast<int64_t>(std::floor(lon / bar)) % 2 == 0
                        ? kFeatureNeatline : kFeatureMargin;
  }
  for (int y = 0; y < h; ++y) {
    double lat = 0, lon = 0;
    g.PixelToLatLon(0, y, &lat, &lon);
    row_bar[y] = static_cast<int64_t>(std::floor(lat / bar)) % 2 == 0
                     ? kFeatureNeatline : kFeatureMargin;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &image.indices[static_cast<size_t>(y) * w];
    const bool frame_row = y < inset || y >= h - inset;
    for (int x = 0; x < w; ++x) {
      // Jumps from the first content column to the first column of the right-hand frame, leaving
      // what is already drawn untouched.
      if (!frame_row && x == inset) x = w - inset;  // skip the content
      // Distance to the nearest image edge, 0 on the border. With an inset of 30, distances 0-19
      // are margin, 20-21 the outer line, 22-27 bars and 28-29 the inner line.
      const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
      // Decides whether longitude or latitude bars apply; pixels on a corner diagonal count as top
      // or bottom.
      const bool horizontal_side = std::min(y, h - 1 - y) <= std::min(x, w - 1 - x);
      uint8_t f = kFeatureMargin;
      if (d < margin) f = kFeatureMargin;
      else if (d < margin + line) f = kFeatureNeatline;
      else if (d < margin + line + band) f = horizontal_side ? column_bar[x] : row_bar[y];
      else f = kFeatureNeatline;
      row[x] = f;
    }
  }

  // Drawn while the image still holds feature numbers, so the reduction below converts the marks
  // with everything else.
  if (o.chart_marks) {
    SampleMarkLayout marks;
    marks.left = inset;
    marks.top = inset;
    marks.right = w - inset;
    marks.bottom = h - inset;
    marks.scale = scale;
    marks.name = "Skjervik Sound";
    marks.number = "OV 4107";
    marks.seed = o.seed;
    DrawSampleMarks(marks, &image);
  }

  if (o.colour_bits < 4) {
    // Has an entry for every byte value, so the lookup needs no range check. It must run only
    // once, as its results are no longer feature numbers.
    uint8_t map[256] = {};
    for (int f = 1; f <= kSampleFeatureCount; ++f)
      map[f] = SampleIndex(static_cast<SampleFeature>(f), o.colour_bits);
    for (uint8_t& v : image.indices) v = map[v];
  }

  ChartDescription& d = chart.description;
  d.name = "Skjervik Sound";
  d.number = "OV 4107";
  d.scale = scale;
  d.projection = "MERCATOR";
  d.projection_parameter = g.lat0;
  d.datum = "WGS 84";
  d.soundings_datum = "LOWEST ASTRONOMICAL TIDE";
  d.depth_units = "METERS";
  d.edition_date = "03/15/2024";
  // First, middle and last pixel of each axis, for example 0, 499 and 999 for width 1000, which
  // gives nine reference points from the same georeference that placed the graticule.
  const int xs[3] = {0, (w - 1) / 2, w - 1};
  const int ys[3] = {0, (h - 1) / 2, h - 1};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      ReferencePoint p;
      p.x = xs[i];
      p.y = ys[j];
      g.PixelToLatLon(p.x, p.y, &p.lat, &p.lon);
      d.references.push_back(p);
    }
  }
  // Clockwise from the top left. The right and bottom corners use the exclusive limits, so the
  // outline encloses the last content pixels.
  const int corners[4][2] = {{inset, inset},
                             {w - inset, inset},
                             {w - inset, h - inset},
                             {inset, h - inset}};
  for (const auto& c : corners) {
    CoveragePoint p;
    g.PixelToLatLon(c[0], c[1], &p.lat, &p.lon);
    d.coverage.push_back(p);
  }
  // Must get the same bit depth as the reduction above, or pixels would have no matching palette
  // entry.
  AddPalettes(o.colour_bits, &d);
  // Clears any older text, so an empty string marks success.
  if (error) error->clear();
  return chart;
}

}  // namespace writer
}  // namespace orvik
