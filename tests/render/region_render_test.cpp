// Region rendering and the view cache: reuse of the cached bitmap, the
// rectangle-by-rectangle path, every test of the cached fetch, shifted pans
// that must match a fresh drawing, and colour scheme changes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"
#include "render/pixel_cache.h"

namespace {

using render_fixtures::BitmapBytes;
using render_fixtures::CaptureDebug;
using render_fixtures::Contains;
using render_fixtures::Open;
using render_fixtures::TestChart;
using render_fixtures::ViewAt;

constexpr int kW = 64;
constexpr int kH = 48;

// Mean of the n × n box of chart pixels at (cx, cy).
void BoxMean(const TestChart& tc, int cx, int cy, int n, uint8_t out[3], bool night = false) {
    unsigned sum[3] = {0, 0, 0};
    for (int r = 0; r < n; r++)
        for (int k = 0; k < n; k++) {
            uint8_t p[3];
            tc.Expected(cx + k, cy + r, p, night);
            for (int b = 0; b < 3; b++) sum[b] += p[b];
        }
    for (int b = 0; b < 3; b++) out[b] = static_cast<uint8_t>(sum[b] / (n * n));
}

// A region of n separate rectangles, each in a band of rows of its own.
wxRegion Fragmented(int n) {
    wxRegion region;
    for (int i = 0; i < n; i++) region.Union(wxRect(3 * i, 2 * i, 2, 1));
    return region;
}

int CountRects(const wxRegion& region) {
    int n = 0;
    for (wxRegionIterator it(region); it; ++it) n++;
    return n;
}

class RegionRenderTest : public testing::Test {
protected:
    RegionRenderTest() : tc(320, 240, render_fixtures::Busy), bytes(tc.Bytes()), parts(::OpenParts(bytes)) {}

    // The view and the parts it draws from, built directly.
    ChartParts& chart() { return *parts; }
    PlugIn_ViewPort View(int sx, int sy, double f, int w = kW, int h = kH) { return ViewAt(tc, chart(), sx, sy, f, w, h); }
    const wxRegion full{wxRect(0, 0, kW, kH)};

    std::string Render(const PlugIn_ViewPort& vp, const wxRegion& region, std::vector<uint8_t>* pixels = nullptr) {
        const wxBitmap* bitmap = nullptr;
        const std::string out = CaptureDebug(chart().view, [&] { bitmap = &chart().Render(vp, region); });
        if (pixels) *pixels = BitmapBytes(*bitmap);
        return out;
    }

    // Pixels of the same view drawn by a chart that has drawn nothing yet.
    std::vector<uint8_t> Fresh(const PlugIn_ViewPort& vp, int w = kW, int h = kH) {
        auto other = Open(bytes);
        PlugIn_ViewPort copy = vp;
        copy.view_scale_ppm = vp.view_scale_ppm / chart().georef.PixelsPerMetre() * other.chart->Georef().PixelsPerMetre();
        wxRegion region(wxRect(0, 0, w, h));
        return BitmapBytes(other.chart->RenderRegionView(copy, region));
    }

    TestChart tc;
    std::vector<uint8_t> bytes;
    std::unique_ptr<ChartParts> parts;
};

TEST_F(RegionRenderTest, FirstViewIsAveragedAndTheSameViewReusesTheBitmap) {
    const PlugIn_ViewPort vp = View(40, 30, 2.0);
    std::vector<uint8_t> pixels;
    const std::string first = Render(vp, full, &pixels);
    ASSERT_EQ(chart().view.SourceRect(), wxRect(40, 30, 128, 96));
    EXPECT_TRUE(Contains(first, "  Render Region By GVUC\n"));
    EXPECT_TRUE(Contains(first, "    MISS<<<>>>GVUC:  Cache NOk\n"));
    EXPECT_TRUE(chart().view.CacheValid());
    EXPECT_EQ(chart().view.CacheRect(), wxRect(40, 30, 128, 96));
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            uint8_t e[3];
            BoxMean(tc, 40 + 2 * x, 30 + 2 * y, 2, e);
            ASSERT_EQ(0, memcmp(pixels.data() + 3 * (y * kW + x), e, 3)) << x << ", " << y;
        }

    const wxBitmap kept = *chart().view.Cache()->Bitmap();
    const wxBitmap* address = chart().view.Cache()->Bitmap();
    const wxBitmap* again = nullptr;
    const std::string second = CaptureDebug(chart().view, [&] { again = &chart().Render(vp, full); });
    EXPECT_TRUE(Contains(second, "  Using Current PixelCache\n"));
    EXPECT_FALSE(Contains(second, "GVUC"));
    EXPECT_EQ(again, address);
    EXPECT_TRUE(kept.IsSameAs(*again));
}

TEST_F(RegionRenderTest, SameViewOtherRegionFindsTheCacheGood) {
    const PlugIn_ViewPort vp = View(40, 30, 2.0);
    std::vector<uint8_t> before, after;
    Render(vp, full, &before);
    const std::string out = Render(vp, wxRegion(wxRect(4, 4, 10, 10)), &after);
    EXPECT_TRUE(Contains(out, "    GVUC: Cache is good, nothing to do\n"));
    EXPECT_FALSE(Contains(out, "MISS"));
    EXPECT_EQ(before, after);
}

struct PanCase {
    const char* name;
    double f;
    int dx, dy;        // chart pixels
    const char* path;  // expected diagnostic; empty: neither reuse nor a MISS line
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }

class RegionPanTest : public RegionRenderTest, public testing::WithParamInterface<PanCase> {};

TEST_P(RegionPanTest, PannedViewEqualsAFreshDrawing) {
    const PanCase& c = GetParam();
    const int sx = 40, sy = 30;
    Render(View(sx, sy, c.f), full);
    ASSERT_TRUE(chart().view.CacheValid());
    const PlugIn_ViewPort panned = View(sx + c.dx, sy + c.dy, c.f);
    std::vector<uint8_t> pixels;
    const std::string out = Render(panned, full, &pixels);
    const wxRect source = chart().view.SourceRect();
    ASSERT_EQ(source.x, sx + c.dx);
    ASSERT_EQ(source.y, sy + c.dy);
    if (*c.path) {
        EXPECT_TRUE(Contains(out, c.path)) << out;
    } else {
        EXPECT_FALSE(Contains(out, "Using raster data cache")) << out;
        EXPECT_FALSE(Contains(out, "MISS")) << out;
    }
    EXPECT_TRUE(chart().view.CacheValid());
    EXPECT_EQ(chart().view.CacheRect(), source);
    EXPECT_EQ(pixels, Fresh(panned));
}

INSTANTIATE_TEST_SUITE_P(
    Pans, RegionPanTest,
    testing::Values(PanCase{"r2_right4_down6", 2.0, 4, 6, "    GVUC Using raster data cache\n"},
                    PanCase{"r2_left4_up6", 2.0, -4, -6, "    GVUC Using raster data cache\n"},
                    PanCase{"r2_right6_up4", 2.0, 6, -4, "    GVUC Using raster data cache\n"},
                    PanCase{"r2_down_only", 2.0, 0, 8, "    GVUC Using raster data cache\n"},
                    PanCase{"r3_right3", 3.0, 3, 0, "    GVUC Using raster data cache\n"},
                    PanCase{"r3_left6_down3", 3.0, -6, 3, "    GVUC Using raster data cache\n"},
                    PanCase{"r4_right8_down4", 4.0, 8, 4, "    GVUC Using raster data cache\n"},
                    PanCase{"r10_subsampled", 10.0, 10, -20, "    GVUC Using raster data cache\n"},
                    PanCase{"r2_right3_x_mismatch", 2.0, 3, 0, "   MISS<<<>>>GVUC: x mismatch\n"},
                    PanCase{"r2_down3_y_mismatch", 2.0, 0, 3, "   MISS<<<>>>GVUC: y mismatch\n"},
                    PanCase{"r2_a_view_height_down", 2.0, 0, 96, ""},
                    PanCase{"r2_a_view_width_left", 2.0, -128, 0, ""}),
    [](const testing::TestParamInfo<PanCase>& info) { return std::string(info.param.name); });

// A pan redraws whole rows of averages, so what the kept raster held before
// does not survive in them: after a scheme change that did not redraw, or a
// row band the region left out, the panned view is a fresh drawing in every
// row, exactly as if the kept raster had not been trusted.
TEST_F(RegionRenderTest, PanAfterSchemeChangeWithoutRedrawRecoloursEveryRow) {
    Render(View(40, 30, 2.0), full);
    chart().SetColorScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT, false);
    const PlugIn_ViewPort panned = View(44, 36, 2.0);
    std::vector<uint8_t> pixels;
    const std::string out = Render(panned, full, &pixels);
    EXPECT_TRUE(Contains(out, "    GVUC Using raster data cache\n")) << out;
    auto night = Open(bytes);
    night.chart->SetColorScheme(PI_GLOBAL_COLOR_SCHEME_NIGHT, false);
    PlugIn_ViewPort copy = panned;
    copy.view_scale_ppm = panned.view_scale_ppm / chart().georef.PixelsPerMetre() * night.chart->Georef().PixelsPerMetre();
    EXPECT_EQ(pixels, BitmapBytes(night.chart->RenderRegionView(copy, full)));
}

TEST_F(RegionRenderTest, RowBandLeftOutIsRedrawnByTheColumnBandAndLaterPans) {
    Render(View(40, 30, 2.0), full);
    // The pan exposes 2 columns on the right and 3 rows at the bottom. The
    // region meets the new columns but not the new rows: the row band is
    // skipped, and the column band's whole rows draw it all the same.
    const wxRegion right_edge(wxRect(kW - 8, 0, 8, kH - 3));
    std::vector<uint8_t> pixels;
    Render(View(44, 36, 2.0), right_edge, &pixels);
    EXPECT_EQ(pixels, Fresh(View(44, 36, 2.0)));
    // And a later pan that only moves sideways draws as a fresh chart would.
    Render(View(48, 36, 2.0), full, &pixels);
    EXPECT_EQ(pixels, Fresh(View(48, 36, 2.0)));
}

// Lines below the first view become unreadable (the file is cut under the
// open chart) and a pan exposes them. Whole rows of averages carry the rows
// read before a missing one; a pan that drew the column band alone would
// leave the row band's fresh black there instead.
TEST_F(RegionRenderTest, PanOntoLinesThatNoLongerReadDrawsAsAFullRedraw) {
    orvik::writer::ChartLayout layout;
    ASSERT_EQ(tc.Bytes({}, &layout), bytes);
    Render(View(40, 30, 2.0), full);  // source rows 30 .. 125 now cached
    // Move the raster stream's read buffer away from the lines below the
    // view, so that only the file answers for them.
    std::vector<unsigned char> pixel(3);
    wxRect first(0, 0, 1, 1);
    chart().ChartBits(first, pixel.data(), 1);
    parts->file->Write(std::string(bytes.begin(), bytes.begin() + layout.line_offsets[126]));

    // Two chart pixels right and down: one new view row (source rows 126
    // and 127, both unreadable) and one new view column.
    const PlugIn_ViewPort panned = View(42, 32, 2.0);
    const unsigned failures = chart().raster.DecodeFailures();
    std::vector<uint8_t> pixels;
    const std::string out = Render(panned, full, &pixels);
    ASSERT_TRUE(Contains(out, "    GVUC Using raster data cache\n")) << out;
    ASSERT_GT(chart().raster.DecodeFailures(), failures);

    // The same view drawn whole by the same chart, which reads the same
    // lines from its cache and fails on the same ones.
    chart().SetColorScheme(chart().ColorScheme(), true);
    std::vector<uint8_t> redrawn;
    const std::string again = Render(panned, full, &redrawn);
    ASSERT_TRUE(Contains(again, "Cache NOk")) << again;
    ASSERT_EQ(pixels.size(), redrawn.size());
    int differ = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) differ += memcmp(&pixels[i], &redrawn[i], 3) != 0;
    EXPECT_EQ(differ, 0);
    // The last row repeats the one above it rather than showing black.
    const size_t row = 3 * static_cast<size_t>(kW);
    EXPECT_TRUE(std::equal(redrawn.end() - row, redrawn.end(), redrawn.end() - 2 * row));
}

TEST_F(RegionRenderTest, XMismatchNamesTheRectangles) {
    Render(View(40, 30, 2.0), full);
    const std::string out = Render(View(43, 30, 2.0), full);
    EXPECT_TRUE(Contains(out, "   source.x: 43  cache_rect.x: 40  cs1d: 2\n")) << out;
}

TEST_F(RegionRenderTest, ReductionTenSubsamplesAndEightAverages) {
    std::vector<uint8_t> pixels;
    Render(View(0, 0, 10.0, 32, 24), wxRegion(wxRect(0, 0, 32, 24)), &pixels);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) {
            uint8_t e[3];
            tc.Expected(10 * x, 10 * y, e);
            ASSERT_EQ(0, memcmp(pixels.data() + 3 * (y * 32 + x), e, 3)) << "r10 " << x << ", " << y;
        }
    Render(View(0, 0, 8.0, 40, 30), wxRegion(wxRect(0, 0, 40, 30)), &pixels);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            uint8_t e[3];
            BoxMean(tc, 8 * x, 8 * y, 8, e);
            ASSERT_EQ(0, memcmp(pixels.data() + 3 * (y * 40 + x), e, 3)) << "r8 " << x << ", " << y;
        }
}

struct PathCase {
    const char* name;
    double f;
    int n_rect;
    bool by_rect;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class RegionPathTest : public RegionRenderTest, public testing::WithParamInterface<PathCase> {};

TEST_P(RegionPathTest, ChoosesByFragmentationAndScale) {
    const PathCase& c = GetParam();
    const wxRegion region = c.n_rect == 0 ? wxRegion() : Fragmented(c.n_rect);
    ASSERT_EQ(CountRects(region), c.n_rect);
    const PlugIn_ViewPort vp = View(40, 30, c.f);
    std::vector<uint8_t> pixels;
    const std::string out = Render(vp, region, &pixels);
    if (c.by_rect) {
        EXPECT_TRUE(Contains(out, "   RenderRegion by rect iterator   n_rect: " + std::to_string(c.n_rect) + "\n"))
            << out;
        EXPECT_FALSE(chart().view.CacheValid());
        EXPECT_EQ(chart().view.CacheRect(), chart().view.SourceRect());
        // Inside the region the pixels are sub-sampled (or replicated).
        for (wxRegionIterator it(region); it; ++it) {
            const wxRect r = it.GetRect();
            for (int y = r.y; y < r.y + r.height; y++)
                for (int x = r.x; x < r.x + r.width; x++) {
                    uint8_t e[3];
                    tc.Expected(40 + static_cast<int>(x * c.f), 30 + static_cast<int>(y * c.f), e);
                    ASSERT_EQ(0, memcmp(pixels.data() + 3 * (y * kW + x), e, 3)) << x << ", " << y;
                }
        }
    } else {
        EXPECT_TRUE(Contains(out, "  Render Region By GVUC\n")) << out;
        EXPECT_FALSE(Contains(out, "rect iterator"));
        EXPECT_TRUE(chart().view.CacheValid());
        EXPECT_EQ(pixels, Fresh(vp));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RegionPathTest,
                         testing::Values(PathCase{"f1_5_five_rects", 1.5, 5, true},
                                         PathCase{"f1_5_nineteen_rects", 1.5, 19, true},
                                         PathCase{"f1_5_four_rects", 1.5, 4, false},
                                         PathCase{"f1_5_twenty_rects", 1.5, 20, false},
                                         PathCase{"f2_five_rects", 2.0, 5, false},
                                         PathCase{"f2_empty_region", 2.0, 0, false},
                                         PathCase{"magnified_one_rect", 0.5, 1, true}),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(RegionRenderTest, NonIntegralScaleMissesAtTheFirstScaleTest) {
    const std::string out = Render(View(40, 30, 1.5), Fragmented(4));
    EXPECT_TRUE(Contains(out, "   MISS<<<>>>GVUC: Not digital scale test 1\n")) << out;
}

TEST_F(RegionRenderTest, ScaleOrSizeChangeClearsTheCache) {
    Render(View(40, 30, 2.0), full);
    PlugIn_ViewPort vp = View(40, 30, 2.0);
    vp.view_scale_ppm *= 1.0 + 1e-6;
    std::string out = Render(vp, full);
    EXPECT_TRUE(Contains(out, "Cache NOk")) << out;

    Render(View(40, 30, 2.0), full);
    out = Render(View(40, 30, 2.0, kW + 2, kH), wxRegion(wxRect(0, 0, kW + 2, kH)));
    EXPECT_TRUE(Contains(out, "Cache NOk")) << out;
    EXPECT_EQ(chart().view.Cache()->Width(), kW + 2);
}

TEST_F(RegionRenderTest, ColourSchemeAppliedNowRedraws) {
    const PlugIn_ViewPort vp = View(40, 30, 2.0);
    Render(vp, full);
    chart().SetColorScheme(3, true);
    std::vector<uint8_t> pixels;
    const std::string out = Render(vp, full, &pixels);
    EXPECT_FALSE(Contains(out, "Using Current PixelCache"));
    uint8_t e[3];
    BoxMean(tc, 40, 30, 2, e, /*night=*/true);
    EXPECT_EQ(0, memcmp(pixels.data(), e, 3));
    // Without immediate effect the kept bitmap is shown again.
    chart().SetColorScheme(0, false);
    EXPECT_TRUE(Contains(Render(vp, full), "  Using Current PixelCache\n"));
}

// The remaining tests of the cached fetch, reached by calling it directly
// after a complete fill of (40, 30, 128, 96) into the 64 × 48 image.
class FetchViewCachedTest : public RegionRenderTest {
protected:
    void SetUp() override {
        Render(View(40, 30, 2.0), full);
        ASSERT_TRUE(chart().view.CacheValid());
    }
    std::string Fetch(const wxRect& source, const wxRect& dest) {
        return CaptureDebug(chart().view, [&] { chart().view.FetchViewCached(source, dest, full, 1); });
    }
};

TEST_F(FetchViewCachedTest, ReportsSourceAndCacheFirst) {
    const std::string out = Fetch(wxRect(42, 34, 128, 96), wxRect(0, 0, kW, kH));
    EXPECT_EQ(out.rfind(" source:  42 34\n cache:   40 30\n", 0), 0u) << out;
    EXPECT_TRUE(Contains(out, "GVUC: scale_x: 2\n"));
}

TEST_F(FetchViewCachedTest, Overzoom) {
    EXPECT_TRUE(Contains(Fetch(wxRect(40, 30, 0, 96), wxRect(0, 0, kW, kH)), "    MISS<<<>>>GVUC:  Overzoom\n"));
}

TEST_F(FetchViewCachedTest, NotDigitalScaleTest2) {
    // 19999 / 10000 is within 1e-4 of 2 but its integer quotient is 1.
    const std::string out = Fetch(wxRect(40, 30, 19999, 1), wxRect(0, 0, 10000, 1));
    EXPECT_TRUE(Contains(out, "   MISS<<<>>>GVUC: Not digital scale test 2\n")) << out;
}

TEST_F(FetchViewCachedTest, DestSizeMismatchSmallerAndLarger) {
    std::string out = Fetch(wxRect(42, 30, 64, 48), wxRect(0, 0, 32, 24));
    EXPECT_TRUE(Contains(out, "   MISS<<<>>>GVUC: dest size mismatch\n")) << out;
    SetUp();
    out = Fetch(wxRect(42, 30, 256, 192), wxRect(0, 0, 128, 96));
    EXPECT_TRUE(Contains(out, "   MISS<<<>>>GVUC: dest size mismatch\n")) << out;
}

// A view of no pixels still sets the view up, so that the raster scale
// factor and the source rectangle are its own; it draws nothing and leaves
// the cache image and the last drawing as they were.
TEST_F(RegionRenderTest, ZeroSizedViewSetsTheViewUpAndDrawsNothing) {
    struct Size {
        int w, h;
    };
    const PlugIn_ViewPort drawn = View(40, 30, 2.0);
    for (const Size s : {Size{0, kH}, Size{kW, 0}, Size{0, 0}, Size{-4, 10}}) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        Render(drawn, full);
        const PixelCache* image = chart().view.Cache();
        // Another place and scale: the centre lands on chart pixel (100, 80).
        const PlugIn_ViewPort empty = View(100, 80, 3.0, s.w, s.h);
        const wxBitmap* bitmap = nullptr;
        const std::string out = CaptureDebug(chart().view, [&] { bitmap = &chart().Render(empty, full); });
        EXPECT_FALSE(bitmap->IsOk());
        EXPECT_FALSE(Contains(out, "RenderRegion")) << out;
        EXPECT_TRUE(Contains(out, " ComputeSourceRect... ")) << out;
        EXPECT_NEAR(chart().view.RasterScaleFactor(), 3.0, 1e-5);
        EXPECT_EQ(chart().view.SourceRect(), wxRect(100, 80, 3 * s.w, 3 * s.h));
        EXPECT_EQ(chart().view.Cache(), image);
        EXPECT_EQ(chart().view.Cache()->Width(), kW);
        EXPECT_EQ(chart().view.Cache()->Height(), kH);
        EXPECT_TRUE(Contains(Render(drawn, full), "  Using Current PixelCache\n"));
    }
}

TEST(RegionRenderUndrawable, EmptyBitmapForHeaderOnlyChartOrNoScale) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto header_only = Open(tc.Bytes(), 1);
    PlugIn_ViewPort vp = ViewAt(tc, *header_only.chart, 0, 0, 1.0, 32, 24);
    vp.view_scale_ppm = 0.05;
    EXPECT_FALSE(header_only.chart->RenderRegionView(vp, wxRegion(wxRect(0, 0, 32, 24))).IsOk());

    auto full = Open(tc.Bytes());
    for (double ppm : {0.0, -1.0}) {
        PlugIn_ViewPort bad = ViewAt(tc, *full.chart, 0, 0, 1.0, 32, 24);
        bad.view_scale_ppm = ppm;
        EXPECT_FALSE(full.chart->RenderRegionView(bad, wxRegion(wxRect(0, 0, 32, 24))).IsOk()) << ppm;
    }
}

}  // namespace

namespace {

TEST(RegionRenderUndrawable, FailedOpenDrawsNothing) {
    TestChart tc(64, 48, render_fixtures::Busy);
    orvik::writer::ChartLayout layout;
    std::vector<uint8_t> bytes = tc.Bytes({}, &layout);
    bytes[static_cast<size_t>(layout.depth_offset)] = 0;  // no valid colour bit depth
    auto o = synthetic::OpenBytes(bytes);
    ASSERT_EQ(o.result, 2);
    PlugIn_ViewPort vp;
    vp.clat = tc.chart.LatLonAt(32, 24).first;
    vp.clon = tc.chart.LatLonAt(32, 24).second;
    vp.view_scale_ppm = 0.05;
    vp.pix_width = 32;
    vp.pix_height = 24;
    vp.bValid = true;
    EXPECT_FALSE(o.chart->RenderRegionView(vp, wxRegion(wxRect(0, 0, 32, 24))).IsOk());
    EXPECT_EQ(o.chart->GetThumbnail(16, 12, 0), nullptr);
    wxRegion region(wxRect(0, 0, 4, 4));
    o.chart->GetValidCanvasRegion(vp, &region);
    EXPECT_TRUE(region.IsEmpty());
    std::vector<unsigned char> pix(3 * 4 * 4, 0x77);
    wxRect source(0, 0, 4, 4);
    EXPECT_TRUE(o.chart->GetChartBits(source, pix.data(), 1));
    for (unsigned char b : pix) ASSERT_EQ(b, 0);
}

}  // namespace

namespace {

// A view centred near the pole on a chart of 20 pixels a metre puts its
// source rectangle beyond the range of int; the view is black.
TEST(RegionRenderFarView, SourceRectangleAtTheIntLimitDrawsBlack) {
    TestChart tc(64, 48, render_fixtures::Busy, 20, 0.05);
    auto o = Open(tc.Bytes());
    ASSERT_EQ(o.result, 0);
    for (double lat : {89.99999999, -89.99999999})
    for (double f : {2.0, 10.0, 1.5, 0.5}) {
        PlugIn_ViewPort vp = ViewAt(tc, *o.chart, 0, 0, f, 32, 24);
        vp.clat = lat;
        const wxBitmap& bitmap = o.chart->RenderRegionView(vp, Fragmented(5));
        ASSERT_TRUE(bitmap.IsOk()) << f;
        const std::vector<uint8_t> pixels = BitmapBytes(bitmap);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 3 * 2; x++) ASSERT_EQ(pixels[3 * (y * 32) + x], 0) << f;
    }
}

}  // namespace
