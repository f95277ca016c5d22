// Thumbnails: the sampling step d, the kept bitmap and when it is replaced,
// the scheme it is drawn in, and requests that give none.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "chart/render_fixtures.h"

namespace {

using render_fixtures::BitmapBytes;
using render_fixtures::Open;
using render_fixtures::TestChart;

// Checks that a thumbnail pixel (c, r) is the chart pixel (c * d, r * d) in the requested scheme's
// colours, with no averaging. ExpectSampled makes that comparison for the tests that get a bitmap;
// the others check when the bitmap is reused, when none is given, and that the scheme in use
// survives the call. The charts are generated by TestChart, which also supplies the expected
// colours.
void ExpectSampled(const TestChart& tc, const wxBitmap& bitmap, int d, bool night) {
    const std::vector<uint8_t> pixels = BitmapBytes(bitmap);
    const int w = bitmap.GetWidth();
    for (int r = 0; r < bitmap.GetHeight(); r++)
        for (int c = 0; c < w; c++) {
            uint8_t e[3];
            tc.Expected(c * d, r * d, e, night);
            // Stops at the first wrong pixel instead of reporting up to 50000 of them, but returns
            // only from this function, so the calling test goes on.
            ASSERT_EQ(0, memcmp(pixels.data() + 3 * (static_cast<size_t>(r) * w + c), e, 3)) << c << ", " << r;
        }
}

class ThumbnailTest : public testing::Test {
protected:
    // tc comes first because o is opened from its bytes. The pattern gives values 1 to 20 that
    // change every 3 columns and every 5 rows, so a wrong step shows.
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
    // A wxBitmap copy shares its data by reference count, which keeps the first bitmap's data
    // alive for IsSameAs to compare after the chart has replaced it.
    const wxBitmap kept = *first;

    // The kept one is 250 wide, so the same request makes a new one.
    wxBitmap* second = o.chart->GetThumbnail(200, 200, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(kept.IsSameAs(*second));
    const wxBitmap kept2 = *second;

    // Reuse goes by the bitmap's real size, 250 by 200, not by the size asked for earlier.
    wxBitmap* same = o.chart->GetThumbnail(250, 200, 0);
    EXPECT_EQ(same, second);
    EXPECT_TRUE(kept2.IsSameAs(*same));

    // The size is unchanged here, so the scheme alone forces the new bitmap.
    wxBitmap* night = o.chart->GetThumbnail(250, 200, 3);
    ASSERT_NE(night, nullptr);
    EXPECT_FALSE(kept2.IsSameAs(*night));
    ExpectSampled(tc, *night, 4, true);
}

TEST_F(ThumbnailTest, RestoresTheSchemeInUse) {
    o.chart->SetColorScheme(2, false);
    const uint32_t* table = o.chart->m_color_table;
    // Drawn in scheme 3 while 2 is in use; number, table and slot must all be back at 2
    // afterwards.
    ASSERT_NE(o.chart->GetThumbnail(100, 100, 3), nullptr);
    EXPECT_EQ(o.chart->m_color_scheme, 2);
    EXPECT_EQ(o.chart->m_color_table, table);
    EXPECT_EQ(o.chart->m_palette_slot, 2);
}

TEST(ThumbnailSize, LargerThanTheChartUsesEveryPixel) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    // 64 / 100 is 0 and 48 / 30 is 1, so the smaller quotient is 0; the step is held at 1 and the
    // bitmap has the chart's own size.
    wxBitmap* b = o.chart->GetThumbnail(100, 30, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 64);
    EXPECT_EQ(b->GetHeight(), 48);
    ExpectSampled(tc, *b, 1, false);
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

    auto o = Open(tc.Bytes());
    o.chart->SetColorScheme(1, false);
    o.chart->m_line_index[10] = 0;  // line 10 is sampled at d = 2
    // One unreadable sampled line gives no thumbnail at all, and the scheme must be restored on
    // this path too.
    EXPECT_EQ(o.chart->GetThumbnail(32, 24, 3), nullptr);
    EXPECT_EQ(o.chart->m_color_scheme, 1);
}

}  // namespace
