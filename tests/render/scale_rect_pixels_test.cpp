// Scaling a chart rectangle into a destination image: magnification through
// the raster scale factor, fixed-point sub-sampling, box averaging, and the
// rules for empty results, unknown methods and rectangles outside the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"

namespace {

using render_fixtures::TestChart;

// Fill value that marks bytes the scaler did not write. The blue of the twenty default day colours
// is never 0x5A, so a pixel copied from the chart cannot pass for an untouched one.
constexpr uint8_t kSentinel = 0x5A;
// These two are the values of the type argument of ScaleRectPixels. The tests pass 7 and 2 as
// types that are neither.
constexpr int kSubsample = 0;
constexpr int kAverage = 1;

// Packed R,G,B image with no row padding, so the stride handed to the scaler must equal width. A
// pixel counts as untouched only if all three of its bytes still hold the sentinel.
struct Image {
    int width, height;
    std::vector<unsigned char> bytes;
    Image(int w, int h) : width(w), height(h), bytes(3 * static_cast<size_t>(w) * h, kSentinel) {}
    unsigned char* data() { return bytes.data(); }
    const unsigned char* at(int x, int y) const { return bytes.data() + 3 * (static_cast<size_t>(y) * width + x); }
    bool untouched(int x, int y) const { return at(x, y)[0] == kSentinel && at(x, y)[1] == kSentinel && at(x, y)[2] == kSentinel; }
};

// The ASSERT leaves only this helper, so a calling loop goes on and reports further mismatches.
// Chart coordinates outside the chart expect black.
void ExpectPixel(const TestChart& tc, const Image& img, int x, int y, int cx, int cy) {
    uint8_t e[3];
    tc.Expected(cx, cy, e);
    ASSERT_EQ(0, memcmp(img.at(x, y), e, 3)) << "destination (" << x << ", " << y << ") chart (" << cx << ", " << cy << ")";
}

// Mean of an n × n box of chart pixels, columns clamped to the source's last
// column; rows and columns outside the chart count as black.
void BoxMean(const TestChart& tc, const wxRect& source, int c0, int r0, int n, uint8_t out[3]) {
    unsigned sum[3] = {0, 0, 0};
    for (int r = 0; r < n; r++)
        for (int k = 0; k < n; k++) {
            uint8_t p[3];
            // The clamp is relative to the source, before source.x is added; rows are not clamped.
            // With source (100, 100, 16, 20) and c0 = 15, the second column is min(16, 15) = 15,
            // so chart column 115 counts twice.
            tc.Expected(source.x + std::min(c0 + k, source.width - 1), source.y + r0 + r, p);
            for (int b = 0; b < 3; b++) sum[b] += p[b];
        }
    // The divisor stays n * n even where samples are black or repeated, and the division
    // truncates.
    for (int b = 0; b < 3; b++) out[b] = static_cast<uint8_t>(sum[b] / (n * n));
}

// Boxes start at multiples of the real factor, but their side is its whole part and at least 2. At
// 1.5 the side is 2 and the start columns run 0, 1, 3, 4, so some boxes overlap.
void ExpectAveraged(const TestChart& tc, const Image& img, const wxRect& source, double factor) {
    const int whole = static_cast<int>(factor);
    const int n = whole >= 2 ? whole : 2;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            uint8_t e[3] = {0, 0, 0};
            // Past the chart's right edge the expected pixel is black. The cut-off uses the whole
            // part of the factor: at 2.0, with source.x = 100 on a chart 160 wide, columns from x
            // = 30 on are black.
            if (x * whole < tc.width() - source.x)
                BoxMean(tc, source, static_cast<int>(x * factor), static_cast<int>(factor * y), n, e);
            ASSERT_EQ(0, memcmp(img.at(x, y), e, 3)) << "factor " << factor << " destination (" << x << ", " << y << ")";
        }
}

// Sets up a view whose raster scale factor is f, as the host's last view
// leaves it for the scaler.
void UseRasterScaleFactor(ChartParts& chart, double f) {
    PlugIn_ViewPort vp;
    vp.view_scale_ppm = chart.georef.PixelsPerMetre() / f;
    wxRect unused;
    // Called for its side effect: it stores the raster scale factor in the view, and the rectangle
    // it returns is not needed.
    chart.view.ComputeSourceRectangle(vp, &unused);
    ASSERT_DOUBLE_EQ(chart.view.RasterScaleFactor(), f);
}

class ScaleRectPixelsTest : public testing::Test {
protected:
    ScaleRectPixelsTest() : tc(160, 120, render_fixtures::Busy), o(::OpenParts(tc.Bytes())) {}
    // Must stay declared before o, whose initialiser reads tc; members are initialised in
    // declaration order.
    TestChart tc;
    std::unique_ptr<ChartParts> o;
};

TEST_F(ScaleRectPixelsTest, MagnifyMapsThroughTheRasterScaleFactor) {
    UseRasterScaleFactor(*o, 0.5);
    const wxRect source(10, 5, 20, 16);
    Image img(40, 32);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, 40, 32), 40, 0.5, kSubsample, 32));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 40; x++) ExpectPixel(tc, img, x, y, 10 + x / 2, 5 + y / 2);
}

// The factor argument 1.0 only selects magnification here. The mapping still uses the view's 0.5,
// so image pixel (19, 15) shows chart pixel (19, 12), not (29, 20).
TEST_F(ScaleRectPixelsTest, FactorOneMagnifiesWhateverTheTypeAndUsesTheChartFactor) {
    UseRasterScaleFactor(*o, 0.5);
    const wxRect source(10, 5, 20, 16);
    Image img(20, 16);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, 20, 16), 20, 1.0, 7, 16));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 20; x++) ExpectPixel(tc, img, x, y, 10 + x / 2, 5 + y / 2);
}

// An image one pixel larger than the source fills: column 20 maps to 60 + 10 = 70 and is held at
// 69, row 16 maps to 48 and is held at 47. The chart continues beyond both, so it is the source
// that limits them.
TEST_F(ScaleRectPixelsTest, MagnifyClampsToTheLastFetchedRowAndColumn) {
    UseRasterScaleFactor(*o, 0.5);
    const wxRect source(60, 40, 10, 8);
    Image img(21, 17);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, 21, 17), 21, 0.5, kSubsample, 17));
    ExpectPixel(tc, img, 20, 3, 69, 41);
    ExpectPixel(tc, img, 4, 16, 62, 47);
    ExpectPixel(tc, img, 20, 16, 69, 47);
}

TEST(ScaleRectPixelsSubsample, WorkedExampleAt2Point5) {
    // Neighbouring columns differ in index, and all 127 indices have different reds, so an error
    // of one column shows.
    TestChart tc(1000, 800, [](int x, int y) { return 1 + (x + 3 * y) % 127; }, 127);
    auto o = ::OpenParts(tc.Bytes());
    Image img(400, 320);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), wxRect(0, 0, 1000, 800), wxRect(0, 0, 400, 320), 400, 2.5,
                                         kSubsample, 320));
    // 3 * 2.5 = 7.5 and 399 * 2.5 = 997.5; both drop the fraction.
    ExpectPixel(tc, img, 3, 0, 7, 0);
    ExpectPixel(tc, img, 399, 0, 997, 0);
    // An odd row step visits even and odd rows alike, so whole and half source positions are both
    // checked.
    for (int y = 0; y < 320; y += 7)
        for (int x = 0; x < 400; x++) ExpectPixel(tc, img, x, y, x * 5 / 2, y * 5 / 2);
}

TEST(ScaleRectPixelsSubsample, ChartWiderThan32767ColumnsNeeds64BitLimits) {
    // 40000 columns at 16 fraction bits pass 2^31; the pixels must still come
    // from the chart.
    TestChart tc(40000, 4, [](int x, int) { return 1 + x % 20; });
    auto o = ::OpenParts(tc.Bytes());
    ASSERT_TRUE(o->ready);
    Image img(500, 2);
    // The source starts at column 39000, so every column read lies beyond 32767; the last is
    // 39998.
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), wxRect(39000, 0, 1000, 4), wxRect(0, 0, 500, 2), 500, 2.0,
                                         kSubsample, 2));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 500; x++) ExpectPixel(tc, img, x, y, 39000 + 2 * x, 2 * y);
}

TEST_F(ScaleRectPixelsTest, SubsampleWritesOnlyDestAndBlacksOutsideTheChart) {
    const wxRect source(-10, -6, 100, 80);
    Image img(50, 40);
    const wxRect dest(5, 3, 30, 20);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, dest, 50, 2.0, kSubsample, 40));
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 50; x++) {
            // Positions count from the image's origin, not from dest's: dest's first pixel (5, 3)
            // shows chart pixel (0, 0) and its last, (34, 22), shows (58, 38).
            if (dest.Contains(x, y))
                ExpectPixel(tc, img, x, y, -10 + 2 * x, -6 + 2 * y);
            else
                ASSERT_TRUE(img.untouched(x, y)) << x << ", " << y;
        }
}

class AverageFactorTest : public ScaleRectPixelsTest, public testing::WithParamInterface<double> {};

// With whole factors the boxes tile the source without gap or overlap; the images are 80 × 60, 20
// × 15 and 16 × 12.
TEST_P(AverageFactorTest, EveryPixelIsTheMeanOfItsBox) {
    const double factor = GetParam();
    const wxRect source(0, 0, 160, 120);
    const int w = static_cast<int>(160 / factor + 0.5), h = static_cast<int>(120 / factor + 0.5);
    Image img(w, h);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, w, h), w, factor, kAverage, h));
    ExpectAveraged(tc, img, source, factor);
}

INSTANTIATE_TEST_SUITE_P(Factors, AverageFactorTest, testing::Values(2.0, 8.0, 10.0));

TEST_F(ScaleRectPixelsTest, AverageAt1Point5Uses2x2BoxesClampedToTheRow) {
    const wxRect source(100, 100, 16, 20);
    Image img(11, 13);  // W' = round(10.67), H' = round(13.33)
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, 11, 13), 11, 1.5, kAverage, 13));
    ExpectAveraged(tc, img, source, 1.5);
}

TEST_F(ScaleRectPixelsTest, AveragePastTheChartsRightEdgeIsBlack) {
    const wxRect source(100, 0, 80, 40);
    Image img(40, 20);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(0, 0, 40, 20), 40, 2.0, kAverage, 20));
    ExpectAveraged(tc, img, source, 2.0);
    const uint8_t black[3] = {0, 0, 0};
    // Checks the first black column directly, without relying on the cut-off in ExpectAveraged.
    EXPECT_EQ(0, memcmp(img.at(30, 5), black, 3));
}

// Averaging takes only the rows from dest: rows 2 to 5 are written across all 80 columns although
// dest covers columns 5 to 7. Region panning depends on this when a column band redraws whole
// rows.
TEST_F(ScaleRectPixelsTest, AverageProducesWholeRowsOfDest) {
    const wxRect source(0, 0, 160, 120);
    Image img(80, 60);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), source, wxRect(5, 2, 3, 4), 80, 2.0, kAverage, 60));
    for (int y = 0; y < 60; y++) {
        const bool written = y >= 2 && y < 6;
        for (int x = 0; x < 80; x++) ASSERT_EQ(!written, img.untouched(x, y)) << x << ", " << y;
    }
}

// The written width comes from source width and factor, 5 / 2 = 2.5 rounded to 3, and not from the
// dest width or stride of 8.
TEST_F(ScaleRectPixelsTest, DestinationWidthRoundsHalfAwayFromZero) {
    // Source width 5 at factor 2: W' = 3.
    Image img(8, 2);
    ASSERT_TRUE(o->view.ScaleRectPixels(img.data(), wxRect(0, 0, 5, 4), wxRect(0, 0, 8, 2), 8, 2.0, kAverage, 2));
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) EXPECT_FALSE(img.untouched(x, y)) << x;
        for (int x = 3; x < 8; x++) EXPECT_TRUE(img.untouched(x, y)) << x;
    }
}

struct NothingCase {
    const char* name;
    wxRect source;
    double factor;
    int type;
    // Expected return value. True does not mean that pixels were written: an unknown type returns
    // true and draws nothing.
    bool result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NothingCase.
void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class ScaleNothingWrittenTest : public ScaleRectPixelsTest, public testing::WithParamInterface<NothingCase> {};

TEST_P(ScaleNothingWrittenTest, LeavesTheImageAsItWas) {
    const NothingCase& c = GetParam();
    Image img(16, 16);
    EXPECT_EQ(c.result, o->view.ScaleRectPixels(img.data(), c.source, wxRect(0, 0, 16, 16), 16, c.factor, c.type, 16));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ASSERT_TRUE(img.untouched(x, y)) << c.name;
}

// 2 / 5 rounds to 0, so the first two cases have an empty result and return false. 48 / 3 = 16
// fills the image size, which leaves the type as the only reason nothing is drawn.
INSTANTIATE_TEST_SUITE_P(Cases, ScaleNothingWrittenTest,
                         testing::Values(NothingCase{"width_zero", wxRect(0, 0, 2, 40), 5.0, kSubsample, false},
                                         NothingCase{"height_zero", wxRect(0, 0, 40, 2), 5.0, kAverage, false},
                                         NothingCase{"unknown_type", wxRect(0, 0, 48, 48), 3.0, 2, true}),
                         [](const testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

// An 8 × 6 image between two guard zones; each method, asked for a dest
// that reaches past every side, must keep to the image.
struct OutsideCase {
    const char* name;
    wxRect source;
    double factor;
    int type;
};

void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class ScaleOutsideImageTest : public ScaleRectPixelsTest, public testing::WithParamInterface<OutsideCase> {};

TEST_P(ScaleOutsideImageTest, WritesNothingOutsideTheImage) {
    const OutsideCase& c = GetParam();
    // Needed for the magnify case, which maps through the view's factor rather than the argument.
    UseRasterScaleFactor(*o, c.factor);
    // The guard is four rows of 24 bytes. An unclipped write at dest's corner (-3, -2) would land
    // 57 bytes before the image, inside the first guard.
    const size_t guard = 96, image = 3 * 8 * 6;
    std::vector<unsigned char> buffer(guard + image + guard, kSentinel);
    EXPECT_TRUE(o->view.ScaleRectPixels(buffer.data() + guard, c.source, wxRect(-3, -2, 40, 40), 8, c.factor, c.type, 6));
    for (size_t i = 0; i < guard; i++) ASSERT_EQ(buffer[i], kSentinel) << c.name << " before, byte " << i;
    for (size_t i = guard + image; i < buffer.size(); i++) ASSERT_EQ(buffer[i], kSentinel) << c.name << " after, byte " << i;
}

// The first three cases scale to exactly 8 × 6. The last yields 16 columns for a stride of 8, so
// an unclipped last row would run 24 bytes into the rear guard.
INSTANTIATE_TEST_SUITE_P(Methods, ScaleOutsideImageTest,
                         testing::Values(OutsideCase{"magnify", wxRect(0, 0, 4, 3), 0.5, kSubsample},
                                         OutsideCase{"subsample", wxRect(0, 0, 16, 12), 2.0, kSubsample},
                                         OutsideCase{"average", wxRect(0, 0, 16, 12), 2.0, kAverage},
                                         OutsideCase{"average_wider_than_stride", wxRect(0, 0, 32, 24), 2.0, kAverage}),
                         [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

}  // namespace
