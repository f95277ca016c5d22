// The chart's rows with the unreadable ones told apart, over a chart that
// leaves the rows of its unreadable lines as they were (as the host's pixel
// request does) and has a readable row that begins in either mark's colour.
#include "toolkit/chart_rows.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

namespace {

class FakeChart : public PlugInChartBase {
public:
    int GetSize_X() override { return 50; }
    int GetSize_Y() override { return 40; }
    bool GetChartBits(wxRect& r, unsigned char* pix, int) override {
        requests++;
        for (int y = r.y; y < r.y + r.height; y++) {
            asked.insert(y);
            if (unreadable.count(y)) continue;  // left as it was
            unsigned char* row = pix + static_cast<size_t>(3) * r.width * (y - r.y);
            for (int x = 0; x < r.width; x++) {
                // Row 7 begins in the first mark's colour, row 8 in the second's.
                const unsigned char colour[3] = {static_cast<unsigned char>(y), static_cast<unsigned char>(r.x + x), 9};
                std::memcpy(row + 3 * x, colour, 3);
            }
            if (y == 7 && r.x == 0) std::memcpy(row, "\x5A\xC3\x0F", 3);
            if (y == 8 && r.x == 0) std::memcpy(row, "\xA5\x3C\xF0", 3);
        }
        return true;
    }
    std::set<int> unreadable = {3, 20, 21, 22, 39};
    std::set<int> asked;
    int requests = 0;
};

TEST(ChartRowsTest, UnreadableRowsAreZeroedNamedAndNeverAskedForAgain) {
    FakeChart chart;
    ChartRows rows(chart);
    std::vector<unsigned char> buffer(3 * 20 * 40, 0x77);
    EXPECT_EQ(rows.Read(10, 0, 20, 40, buffer.data()), 5);
    for (int y = 0; y < 40; y++) {
        const unsigned char* row = &buffer[static_cast<size_t>(3) * 20 * y];
        const bool bad = chart.unreadable.count(y) != 0;
        EXPECT_EQ(rows.Unreadable(y), bad) << y;
        if (bad) EXPECT_EQ(std::count(row, row + 60, 0), 60) << y;
        else EXPECT_EQ(row[0], y) << y;  // the chart's own pixel, not a mark
    }
    EXPECT_EQ(rows.UnreadableRows(), (std::vector<int>{3, 20, 21, 22, 39}));
    // Rows beginning in a mark's colour are readable rows.
    std::vector<unsigned char> start(3 * 50 * 2);
    EXPECT_EQ(rows.Read(0, 7, 50, 2, start.data()), 0);
    EXPECT_FALSE(rows.Unreadable(7));
    EXPECT_FALSE(rows.Unreadable(8));
    EXPECT_EQ(std::memcmp(start.data(), "\x5A\xC3\x0F", 3), 0);
    // Known unreadable rows are not asked for again; the others are.
    chart.asked.clear();
    EXPECT_EQ(rows.Read(30, 0, 20, 40, buffer.data()), 5);
    for (int y : {3, 20, 21, 22, 39}) EXPECT_EQ(chart.asked.count(y), 0u) << y;
    EXPECT_EQ(chart.asked.size(), 35u);
    EXPECT_EQ(rows.unreadable_count(), 5);
}

TEST(ChartRowsTest, RangesAndTheLineThatNamesThem) {
    struct Case {
        std::vector<int> rows;
        size_t ranges;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{{}, 8, ""},
                                           {{5}, 8, "5"},
                                           {{299, 300, 301, 999}, 8, "299-301, 999"},
                                           {{1, 3, 5, 7}, 2, "1, 3, ..."}})
        EXPECT_EQ(RowRanges(c.rows, c.ranges), c.text);
    EXPECT_EQ(DamagedLinesText("c.CAP", {299, 300, 301}, 1000), "c.CAP: 3 of 1000 lines do not decode (lines 299-301)");
    EXPECT_EQ(DamagedLinesText("c.CAP", {999}, 1000), "c.CAP: 1 of 1000 lines does not decode (line 999)");
}

}  // namespace
