/*
 * Paints chart marks straight into a picture of palette indices: DrawSampleMarks places the
 * compass rose, the names and the title block by proportions of the content rectangle, then
 * scatters depth figures over the sea. Those figures come last because they read the finished
 * picture back to find ground of one sea band. Colours are SampleFeature values used directly as
 * indices, so the picture must already hold features in that form. Drawing ends in Put, which
 * clips to the picture, and measuring and drawing text share Characters, so that widths match what
 * is painted.
 */
#include "writer/sample_chart_marks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "writer/sample_chart.h"

namespace orvik {
namespace writer {
namespace {

// The advance is the five glyph columns plus one blank column between characters.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

struct Glyph {
  char c;
  // Rows run from top to bottom.
  uint8_t rows[kGlyphHeight];  // bit 4 is the left column
};

// A classic 5 x 7 dot-matrix face.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},                        {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},  {'\xB0', {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00}},
};

// Returns null for a character without a glyph, so callers must check. The search is linear.
const Glyph* Find(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// The text's characters, the UTF-8 degree sign as one.
std::string Characters(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Near the end of the text compare looks at just the bytes that remain, so a lone last byte is
    // no match and nothing is read past the end.
    if (text.compare(i, 2, "\xC2\xB0") == 0) {
      out += '\xB0';
      ++i;
    } else {
      // The letters in the font are capitals. The cast matters because toupper is undefined for
      // negative char values.
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

void Put(ChartImage* image, int x, int y, uint8_t index) {
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
  // Widening before the multiplication keeps the offset from overflowing int in very large
  // pictures.
  image->indices[static_cast<size_t>(y) * image->width + x] = index;
}

// Outside the picture this gives 0, which is no SampleFeature, so such a place counts neither as
// sea nor as part of a band.
uint8_t At(const ChartImage& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  return image.indices[static_cast<size_t>(y) * image.width + x];
}

void Line(ChartImage* image, double x0, double y0, double x1, double y1, int thickness, uint8_t index) {
  // One step more than the longer extent keeps samples under a pixel apart, so the line has no
  // gaps, and a line of zero length still divides by at least 1. From (0, 0) to (3, 1) there are 4
  // steps, painting (0, 0), (1, 0), (2, 1) twice and (3, 1).
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int x = static_cast<int>(std::lround(x0 + t * (x1 - x0)));
    const int y = static_cast<int>(std::lround(y0 + t * (y1 - y0)));
    // Thickness grows right and down from the sampled point, not evenly around it.
    for (int dy = 0; dy < thickness; ++dy)
      for (int dx = 0; dx < thickness; ++dx) Put(image, x + dx, y + dy, index);
  }
}

// The right and bottom edges are exclusive; an empty or reversed rectangle paints nothing.
void FillRect(ChartImage* image, int x0, int y0, int x1, int y1, uint8_t index) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(image, x, y, index);
}

// Text on a plain ground one font pixel wide around it, so that it reads
// over contours and graticule.
void LabelOn(ChartImage* image, int x, int y, const std::string& text, int scale, uint8_t ink, uint8_t ground) {
  const int w = SampleTextWidth(text, scale);
  FillRect(image, x - scale, y - scale, x + w + scale, y + (kGlyphHeight + 1) * scale, ground);
  DrawSampleText(image, x, y, text, scale, ink);
}

// The SplitMix64 mixing step: nearby grid positions give unrelated values, yet equal input gives
// equal output. Unsigned overflow is intended and wraps.
uint64_t Mix(uint64_t v) {
  v += 0x9E3779B97F4A7C15ull;
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

// Relies on the five sea features having consecutive values.
bool IsSea(uint8_t f) { return f >= kFeatureSeaDeep && f <= kFeatureSea2; }

// Metres shown for a sounding in a depth band, the same for the same place.
int SoundingIn(uint8_t band, uint64_t hash) {
  // Indexed by the feature value. Entry 0 is a filler, and the band must be a sea band, since
  // equal limits would make the remainder below divide by zero.
  static const int kLow[] = {0, 20, 10, 5, 2, 0};
  static const int kHigh[] = {0, 60, 20, 10, 5, 2};
  const int lo = kLow[band], hi = kHigh[band];
  // The upper limit is left out: in the 10 to 20 m band a hash of 27 gives 10 + 7 = 17. The
  // shallowest band is shifted by one to give 1 or 2, so no sounding reads 0.
  return lo + static_cast<int>(hash % static_cast<uint64_t>(hi - lo)) + (band == kFeatureSea2 ? 1 : 0);
}

void DrawSoundings(const SampleMarkLayout& l, ChartImage* image) {
  // A twelfth of the shorter side, but at least 40 pixels, so that small charts are not crowded.
  const int spacing = std::max(40, std::min(l.right - l.left, l.bottom - l.top) / 12);
  for (int gy = l.top + spacing / 2; gy + 10 < l.bottom; gy += spacing) {
    for (int gx = l.left + spacing / 2; gx + 16 < l.right; gx += spacing) {
      // Column and row fill separate halves of the key, so each grid point has its own hash. The
      // remainders below move the figure by up to 8 pixels sideways and 6 up or down.
      const uint64_t hash = Mix((static_cast<uint64_t>(gx) << 32) ^ static_cast<uint64_t>(gy) ^ l.seed);
      // Off the grid a little, as surveyed soundings lie.
      const int x = gx + static_cast<int>(hash % 17) - 8, y = gy + static_cast<int>((hash >> 8) % 13) - 6;
      // Sampled at the figure's top-left corner; the loop further down checks the rest.
      const uint8_t band = At(*image, x, y);
      if (!IsSea(band)) continue;
      const std::string depth = std::to_string(SoundingIn(band, hash >> 16));
      const int w = SampleTextWidth(depth, 1);
      // Only where the figure lies on one band, clear of lines.
      bool clear = true;
      // Tests the figure's box and a one-pixel rim. Ink of earlier marks and soundings differs
      // from the sea bands, so it rejects the place too.
      for (int yy = y - 1; yy <= y + kGlyphHeight && clear; ++yy)
        for (int xx = x - 1; xx <= x + w && clear; ++xx) clear = At(*image, xx, yy) == band;
      if (clear) DrawSampleText(image, x, y, depth, 1, kFeatureNeatline);
    }
  }
}

void DrawCompassRose(int cx, int cy, int r, ChartImage* image) {
  const uint8_t ink = kFeatureNeatline;
  for (double radius : {static_cast<double>(r), r * 0.82}) {
    // Eight points per pixel of radius exceed the circumference of about 6.28 radii, so the ring
    // closes without gaps.
    const int steps = static_cast<int>(radius * 8);
    for (int i = 0; i < steps; ++i) {
      // Angles run clockwise from north. As y grows downwards, the cosine is subtracted: 0 is the
      // top and a quarter turn is the right.
      const double a = 2 * M_PI * i / steps;
      Put(image, static_cast<int>(std::lround(cx + radius * std::sin(a))),
          static_cast<int>(std::lround(cy - radius * std::cos(a))), ink);
    }
  }
  // Degree ticks between the circles: every 10, longer every 30.
  for (int deg = 0; deg < 360; deg += 10) {
    const double a = deg * M_PI / 180, inner = deg % 30 == 0 ? r * 0.82 : r * 0.9;
    Line(image, cx + inner * std::sin(a), cy - inner * std::cos(a), cx + r * std::sin(a), cy - r * std::cos(a), 1, ink);
  }
  // A four-pointed star, north longest, each point a filled wedge.
  for (int k = 0; k < 4; ++k) {
    const double a = k * M_PI / 2, len = (k == 0 ? 0.8 : 0.62) * r, half = 0.12 * r;
    const double tx = cx + len * std::sin(a), ty = cy - len * std::cos(a);
    for (int side : {-1, 1}) {
      // The base corner lies at right angles to the point's direction, so for north it is left or
      // right of the centre.
      const double bx = cx + side * half * std::cos(a), by = cy + side * half * std::sin(a);
      // Lines fan from the base to the tip. One more than the whole pixels of the half width keeps
      // their starts under a pixel apart: a radius of 100 gives a half width of 12 and 13 steps.
      const int fills = static_cast<int>(half) + 1;
      for (int i = 0; i <= fills; ++i) {
        const double t = static_cast<double>(i) / fills;
        // North's east half stays open, as on printed roses.
        if (k == 0 && side == 1 && i % 2) continue;
        Line(image, cx + t * (bx - cx), cy + t * (by - cy), tx, ty, 1, ink);
      }
    }
  }
  const int letter = std::max(1, r / 40);
  // The letter's top is ten font pixels above the circle, which leaves a gap of three below its
  // seven rows.
  DrawSampleText(image, cx - SampleTextWidth("N", letter) / 2, cy - r - (kGlyphHeight + 3) * letter, "N", letter, ink);
}

std::string Grouped(int n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where a multiple of three digits remains, except at the front: 50000 becomes
    // 50 000.
    if (i && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

void DrawTitleBlock(const SampleMarkLayout& l, int text_scale, ChartImage* image) {
  const std::string lines[] = {l.name, "CHART " + l.number, "SCALE 1:" + Grouped(l.scale), "DEPTHS IN METRES",
                               "WGS 84  MERCATOR"};
  int width = 0;
  for (const std::string& s : lines) width = std::max(width, SampleTextWidth(s, text_scale));
  const int line_height = (kGlyphHeight + 3) * text_scale, pad = 3 * text_scale;
  // The 5 is the number of entries in lines and must change together with the loop at the end. At
  // text scale 2 the height is 5 * 20 + 2 * 6 = 112.
  const int box_w = width + 2 * pad, box_h = 5 * line_height + 2 * pad;
  const int x0 = l.left + 2 * pad, y0 = l.bottom - box_h - 2 * pad;
  // Besides giving the text a plain ground, this index is not a sea band, which keeps soundings
  // out of the box.
  FillRect(image, x0, y0, x0 + box_w, y0 + box_h, kFeatureMargin);
  // Each pass draws a one-pixel frame one pixel further in, so a text scale of 4 gives a border
  // two pixels thick.
  for (int t = 0; t < std::max(1, text_scale / 2); ++t) {
    Line(image, x0 + t, y0 + t, x0 + box_w - 1 - t, y0 + t, 1, kFeatureNeatline);
    Line(image, x0 + t, y0 + box_h - 1 - t, x0 + box_w - 1 - t, y0 + box_h - 1 - t, 1, kFeatureNeatline);
    Line(image, x0 + t, y0 + t, x0 + t, y0 + box_h - 1 - t, 1, kFeatureNeatline);
    Line(image, x0 + box_w - 1 - t, y0 + t, x0 + box_w - 1 - t, y0 + box_h - 1 - t, 1, kFeatureNeatline);
  }
  for (int i = 0; i < 5; ++i) {
    // The title larger; the rest centred under it.
    const int w = SampleTextWidth(lines[i], text_scale);
    DrawSampleText(image, x0 + (box_w - w) / 2, y0 + pad + i * line_height, lines[i], text_scale, kFeatureNeatline);
  }
}

}  // namespace

int SampleTextWidth(const std::string& text, int scale) {
  const std::string chars = Characters(text);
  // The last character has no gap after it: three characters at scale 2 take (3 * 6 - 1) * 2 = 34
  // pixels. Empty text is handled apart, as the formula would go negative.
  return chars.empty() ? 0 : (static_cast<int>(chars.size()) * kGlyphAdvance - 1) * scale;
}

int DrawSampleText(ChartImage* image, int x, int y, const std::string& text, int scale, uint8_t index) {
  const std::string chars = Characters(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    const Glyph* g = Find(chars[i]);
    // An unknown character still uses up its cell, because the position follows from i. That keeps
    // the drawing in step with SampleTextWidth.
    if (!g) continue;
    const int gx = x + static_cast<int>(i) * kGlyphAdvance * scale;
    // Clear bits are skipped, so whatever lies under the text shows through.
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (g->rows[row] & (0x10 >> col))
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) Put(image, gx + col * scale + dx, y + row * scale + dy, index);
  }
  return SampleTextWidth(text, scale);
}

void DrawSampleMarks(const SampleMarkLayout& l, ChartImage* image) {
  const int w = l.right - l.left, h = l.bottom - l.top;
  // Smaller content gets no marks at all.
  if (w < 64 || h < 64) return;
  const int shorter = std::min(w, h);
  // For content of 1000 x 800 pixels the centre is 850 across and 440 down, with a radius of 80.
  DrawCompassRose(l.left + w * 17 / 20, l.top + h * 11 / 20, shorter / 10, image);
  // Whole steps: the scale stays 1 until the shorter side reaches 800 pixels, then becomes 2.
  const int name_scale = std::max(1, shorter / 400);
  struct Name {
    const char* text;
    // Where the text's top-left corner goes, as fractions of the content's width and height.
    double fx, fy;
    int scale;
  };
  const Name names[] = {{"SKJERVIK SOUND", 0.38, 0.46, name_scale + 1},
                        {"NORDHOLMEN", 0.18, 0.12, name_scale},
                        {"VESTRE BANKE", 0.08, 0.62, name_scale},
                        {"SKJERVIK", 0.62, 0.86, name_scale}};
  for (const Name& n : names)
    LabelOn(image, l.left + static_cast<int>(w * n.fx), l.top + static_cast<int>(h * n.fy), n.text, n.scale,
            kFeatureNeatline, kFeatureMargin);
  DrawTitleBlock(l, name_scale, image);
  // Last, so that they keep clear of everything else.
  DrawSoundings(l, image);
}

}  // namespace writer
}  // namespace orvik
