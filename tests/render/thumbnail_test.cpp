// Thumbnails: the sampling step d, the kept bitmap and when it is replaced,
// the scheme it is drawn in, and requests that give none.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"

namespace {

using render_fixtures::BitmapBytes;
using render_fixtures::Open;
using render_fixtures::TestChart;

void ExpectSampled(const TestChart& tc, const wxBitmap& bitmap, int d, bool night) {
    const std::vector<uint8_t> pixels = BitmapBytes(bitmap);
    const int w = bitmap.GetWidth();
    for (int r = 0; r < bitmap.GetHeight(); r++)
        for (int c = 0; c < w; c++) {
            uint8_t e[3];
            tc.Expected(c * d, r * d, e, night);
            ASSERT_EQ(0, memcmp(pixels.data() + 3 * (static_cast<size_t>(r) * w + c), e, 3)) << c << ", " << r;
        }
}

class ThumbnailTest : public testing::Test {
protected:
    ThumbnailTest() : tc(1000, 800, [](int x, int y) { return 1 + (x / 3 + y / 5) % 20; }), o(Open(tc.Bytes())) {}
    TestChart tc;
    synthetic::OpenedChart o;
};

TEST_F(ThumbnailTest, SamplesEveryDthPixelAndKeepsTheBitmapUntilSizeOrSchemeChanges) {
    wxBitmap* first = o.chart->GetThumbnail(200, 200, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 250);  // d = min(1000 / 200, 800 / 200) = 4
    EXPECT_EQ(first->GetHeight(), 200);
    ExpectSampled(tc, *first, 4, false);
    const wxBitmap kept = *first;

    // The kept one is 250 wide, so the same request makes a new one.
    wxBitmap* second = o.chart->GetThumbnail(200, 200, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(kept.IsSameAs(*second));
    const wxBitmap kept2 = *second;

    wxBitmap* same = o.chart->GetThumbnail(250, 200, 0);
    EXPECT_EQ(same, second);
    EXPECT_TRUE(kept2.IsSameAs(*same));

    wxBitmap* night = o.chart->GetThumbnail(250, 200, 3);
    ASSERT_NE(night, nullptr);
    EXPECT_FALSE(kept2.IsSameAs(*night));
    ExpectSampled(tc, *night, 4, true);
}

TEST_F(ThumbnailTest, RestoresTheSchemeInUse) {
    o.chart->SetColorScheme(2, false);
    const uint32_t* table = o.chart->Palettes().Table();
    ASSERT_NE(o.chart->GetThumbnail(100, 100, 3), nullptr);
    EXPECT_EQ(o.chart->ColorScheme(), 2);
    EXPECT_EQ(o.chart->Palettes().Table(), table);
    EXPECT_EQ(o.chart->Palettes().SelectedSlot(), 2);
}

TEST(ThumbnailSize, LargerThanTheChartUsesEveryPixel) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    wxBitmap* b = o.chart->GetThumbnail(100, 30, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 64);
    EXPECT_EQ(b->GetHeight(), 48);
    ExpectSampled(tc, *b, 1, false);
}

// Never more than twice the request in either direction: d is raised just
// enough (d - 1 would break the bound) when today's d = min(width / tnx,
// height / tny) would give more, and kept otherwise.
struct SizeCase {
    int width, height;  // chart
    int tnx, tny;       // request
    int d;              // sampling step
    int w, h;           // thumbnail
};

TEST(ThumbnailSize, AtMostTwiceTheRequestInEitherDirection) {
    const SizeCase cases[] = {
        {1000, 800, 200, 200, 4, 250, 200},   // today's d
        {2000, 1000, 100, 100, 10, 200, 100},  // 2:1: exactly twice, kept
        {2020, 1000, 100, 100, 11, 183, 90},   // a little beyond 2:1
        {3000, 100, 100, 100, 15, 200, 6},
        {8000, 20, 200, 200, 20, 400, 1},      // less than one row: one
        {20, 8000, 200, 200, 20, 1, 400},
        {64, 48, 100, 30, 1, 64, 48},          // larger than the chart
        // Within 2:1 of the request, but d = 1 would give 798 rows.
        {399, 798, 200, 200, 2, 199, 399},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " for " << c.tnx << " x " << c.tny);
        TestChart tc(c.width, c.height, [](int x, int y) { return 1 + (x / 3 + y / 5) % 20; });
        auto o = Open(tc.Bytes());
        wxBitmap* b = o.chart->GetThumbnail(c.tnx, c.tny, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetWidth(), c.w);
        EXPECT_EQ(b->GetHeight(), c.h);
        ExpectSampled(tc, *b, c.d, false);
    }
}

// A small file that claims a long thin raster: the thumbnail stays near the
// request, and only the sampled line is decoded.
TEST(ThumbnailSize, LongThinChartDecodesOnlyTheSampledLines) {
    constexpr int kWidth = 1000000, kHeight = 200;
    auto index = [](int x, int y) { return 1 + (x / 100000 + y / 20) % 10; };
    // A writer-made header whose last BSB record claims the size, then lines
    // of ten runs each across the whole width.
    TestChart small(64, kHeight, index);
    small.chart.description().extra_lines.push_back("BSB/RA=" + std::to_string(kWidth) + "," +
                                                    std::to_string(kHeight));
    orvik::writer::ChartLayout layout;
    const std::vector<uint8_t> head = small.Bytes({}, &layout);
    std::vector<uint8_t> bytes(head.begin(), head.begin() + layout.depth_offset + 1);
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> row(kWidth);
    for (int y = 0; y < kHeight; y++) {
        for (int x = 0; x < kWidth; x++) row[x] = static_cast<uint8_t>(index(x, y));
        const std::vector<uint8_t> line = orvik::writer::EncodeScanLine(row.data(), kWidth, y, 7);
        ASSERT_FALSE(line.empty());
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    offsets.push_back(static_cast<uint32_t>(bytes.size()));
    for (uint32_t v : offsets)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    ASSERT_LT(bytes.size(), 16000u);

    auto o = Open(bytes);
    ASSERT_EQ(o.chart->GetSize_X(), kWidth);
    wxBitmap* b = o.chart->GetThumbnail(200, 200, 0);
    ASSERT_NE(b, nullptr);
    // d = 2494: 1000000 / 2494 = 400 columns; 2493 would give 401.
    ASSERT_EQ(b->GetWidth(), 400);
    ASSERT_EQ(b->GetHeight(), 1);
    const std::vector<uint8_t> pixels = BitmapBytes(*b);
    for (int c = 0; c < 400; c++) {
        uint8_t e[3];
        render_fixtures::DayColour(index(c * 2494, 0), e);
        ASSERT_EQ(0, memcmp(pixels.data() + 3 * c, e, 3)) << c;
    }
    for (int y = 1; y < kHeight; y++) ASSERT_FALSE(o.chart->Raster().Cache().IsKept(y)) << y;
}

TEST(ThumbnailSize, ZeroOrNegativeSizeGivesNone) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    EXPECT_EQ(o.chart->GetThumbnail(0, 20, 0), nullptr);
    EXPECT_EQ(o.chart->GetThumbnail(20, -1, 0), nullptr);
}

TEST(ThumbnailUndrawable, HeaderOnlyChartOrUnreadableLineGivesNone) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto header_only = Open(tc.Bytes(), 1);
    EXPECT_EQ(header_only.chart->GetThumbnail(32, 24, 0), nullptr);

    auto parts = render_fixtures::OpenParts(tc);
    parts->SetColorScheme(1, false);
    render_fixtures::DamageLineIndex(parts->raster, [](std::vector<int>& offsets) { offsets[10] = 0; });  // sampled at d = 2
    EXPECT_EQ(parts->Thumbnail(32, 24, 3), nullptr);
    EXPECT_EQ(parts->ColorScheme(), 1);
    EXPECT_EQ(parts->header.palettes.SelectedSlot(), 1);
}

}  // namespace
