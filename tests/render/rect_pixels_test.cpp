// Raw pixel blocks for the host: B,G,R inside the chart, zeros outside it,
// the sub-sampled layout, and charts that cannot be drawn.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_fixtures.h"

namespace {

using render_fixtures::Open;
using render_fixtures::TestChart;

// Differs from the zeros written outside the chart, so a byte the call left alone can be told from
// one it made black.
constexpr uint8_t kSentinel = 0xCD;

// Expected fills e in R,G,B order, so it is reversed before the comparison. A failed ASSERT here
// returns only from this helper; the calling loop goes on to its next pixel.
void ExpectBgr(const TestChart& tc, const unsigned char* p, int x, int y, const char* where) {
    uint8_t e[3];
    tc.Expected(x, y, e);
    const uint8_t bgr[3] = {e[2], e[1], e[0]};
    ASSERT_EQ(0, memcmp(p, bgr, 3)) << where << " chart pixel (" << x << ", " << y << ")";
}

class ChartBitsRectTest : public testing::TestWithParam<wxRect> {};

TEST_P(ChartBitsRectTest, InsideIsBgrOutsideIsBlack) {
    const wxRect r = GetParam();
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    // Twelve bytes more than the block needs, so that a write past its last row changes a
    // sentinel.
    std::vector<unsigned char> pix(3 * static_cast<size_t>(r.width) * r.height + 12, kSentinel);
    // The call gets its own copy, so r still gives the expected coordinates whatever happens to
    // source.
    wxRect source = r;
    ASSERT_TRUE(o.chart->GetChartBits(source, pix.data(), 1));
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++)
            ExpectBgr(tc, pix.data() + 3 * (static_cast<size_t>(y) * r.width + x), r.x + x, r.y + y, "");
    for (size_t i = 3 * static_cast<size_t>(r.width) * r.height; i < pix.size(); i++) ASSERT_EQ(pix[i], kSentinel);
    // The chart's own colour table is R,G,B again afterwards: the table that
    // decoding maps through is the selected slot's R,G,B one.
    const ChartPalettes& palettes = o.chart->Palettes();
    ASSERT_NE(palettes.Slot(palettes.SelectedSlot()), nullptr);
    EXPECT_EQ(palettes.Table(), palettes.Slot(palettes.SelectedSlot())->rgb_table.data());
    uint8_t e[3];
    tc.Expected(0, 5, e);
    // The table packs a colour with red in the lowest byte and blue in bits 16 to 23, so a table
    // left in B,G,R order would swap the first and third checks.
    const uint32_t colour = palettes.Table()[tc.Index(0, 5)];
    EXPECT_EQ(e[0], colour & 0xFF);
    EXPECT_EQ(e[1], (colour >> 8) & 0xFF);
    EXPECT_EQ(e[2], (colour >> 16) & 0xFF);
    EXPECT_FALSE(palettes.BgrOrder());
}

// The chart covers columns 0 to 63 and rows 0 to 47, so x = 64 and y = 48 are the first positions
// outside. The right edge case spans columns 58 to 69, six inside and six black.
INSTANTIATE_TEST_SUITE_P(Rects, ChartBitsRectTest,
                         testing::Values(wxRect(10, 7, 20, 9),      // inside
                                         wxRect(0, 0, 64, 48),      // the whole chart
                                         wxRect(-5, 10, 12, 4),     // left edge
                                         wxRect(58, 10, 12, 4),     // right edge
                                         wxRect(20, -3, 6, 7),      // top edge
                                         wxRect(20, 44, 6, 9),      // bottom edge
                                         wxRect(-5, -4, 74, 56),    // every edge
                                         wxRect(-20, 3, 10, 3),     // wholly left
                                         wxRect(64, 3, 10, 3),      // starts at the right edge
                                         wxRect(70, 3, 10, 3),      // wholly right
                                         wxRect(3, 48, 10, 3),      // wholly below
                                         wxRect(-3, 46, 70, 5)));   // left, right and bottom

TEST(ChartBitsSubSample, RowsKeepTheirFullResolutionPlaces) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    const wxRect r(6, 3, 11, 7);
    std::vector<unsigned char> pix(3 * r.width * r.height, kSentinel);
    wxRect source = r;
    ASSERT_TRUE(o.chart->GetChartBits(source, pix.data(), 2));
    for (int y = 0; y < r.height; y++) {
        // The row stride stays 3 * 11 = 33 bytes at step 2: sampled rows are not packed together,
        // and the odd rows between them are left untouched.
        const unsigned char* row = pix.data() + 3 * r.width * y;
        if (y % 2) {
            for (int i = 0; i < 3 * r.width; i++) ASSERT_EQ(row[i], kSentinel) << "row " << y;
            continue;
        }
        for (int x = 0; x < r.width; x += 2) ExpectBgr(tc, row + 3 * x, r.x + x, r.y + y, "sampled");
        ExpectBgr(tc, row + 3 * (r.width - 1), r.x + r.width - 1, r.y + y, "last column");
    }
}

// The C++ remainder of -3 by 2 is -1, hence a pad of 2 where step 1 would put chart column 0 at
// pixel 3. The shift keeps the chart's even columns on even pixels of the buffer.
TEST(ChartBitsSubSample, LeftOfTheChartColumnZeroLandsOnTheStepGrid) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes());
    // x = -3 at step 2: the pad is (-3 rem 2) + 3 = 2 pixels.
    const wxRect r(-3, 0, 9, 1);
    std::vector<unsigned char> pix(3 * r.width, kSentinel);
    wxRect source = r;
    ASSERT_TRUE(o.chart->GetChartBits(source, pix.data(), 2));
    for (int i = 0; i < 6; i++) ASSERT_EQ(pix[i], 0);
    ExpectBgr(tc, pix.data() + 3 * 2, 0, 0, "pad");
    ExpectBgr(tc, pix.data() + 3 * 4, 2, 0, "pad");
    ExpectBgr(tc, pix.data() + 3 * 6, 4, 0, "pad");
    // The rectangle ends at chart column -3 + 9 - 1 = 5. That column is off the step grid, and it
    // is written straight after column 4, at pixel 7.
    ExpectBgr(tc, pix.data() + 3 * 7, 5, 0, "span end");
}

TEST(ChartBitsMissingLine, RowKeepsWhatTheBufferHeld) {
    TestChart tc(64, 48, render_fixtures::Busy);
    // Opened as parts because the damage is done to the raster's line index directly, before any
    // line is drawn.
    auto parts = render_fixtures::OpenParts(tc);
    // Line 5 (and line 4, its predecessor) cannot be read.
    render_fixtures::DamageLineIndex(parts->raster, [](std::vector<int>& offsets) { offsets[5] = 0; });
    const wxRect r(-2, 5, 10, 3);
    std::vector<unsigned char> pix(3 * r.width * r.height, kSentinel);
    parts->ChartBits(r, pix.data(), 1);
    // The two pixels left of the chart are blacked even though the line itself fails; only the 24
    // bytes that would show chart columns 0 to 7 keep the sentinel. Rows 6 and 7 must still be
    // drawn, so one bad line does not end the call.
    for (int i = 0; i < 6; i++) EXPECT_EQ(pix[i], 0);  // left of the chart
    for (int i = 6; i < 3 * r.width; i++) EXPECT_EQ(pix[i], kSentinel) << i;
    for (int x = 0; x < r.width; x++) {
        ExpectBgr(tc, pix.data() + 3 * (r.width + x), r.x + x, 6, "line 6");
        ExpectBgr(tc, pix.data() + 3 * (2 * r.width + x), r.x + x, 7, "line 7");
    }
}

// The rectangle lies wholly inside the chart's 64 x 48 area, so the zeros come from the chart not
// being drawable and not from its edges. The call still returns true and must overwrite the whole
// buffer.
TEST(ChartBitsUndrawable, HeaderOnlyChartGivesZeros) {
    TestChart tc(64, 48, render_fixtures::Busy);
    auto o = Open(tc.Bytes(), 1);
    std::vector<unsigned char> pix(3 * 8 * 4, kSentinel);
    wxRect source(2, 2, 8, 4);
    EXPECT_TRUE(o.chart->GetChartBits(source, pix.data(), 1));
    for (unsigned char b : pix) ASSERT_EQ(b, 0);
}

}  // namespace
