// Averaging straight from kept palette indices must give exactly the bytes
// of averaging the rows the rectangle fetch draws from those indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/box_average.h"
#include "render/rect_row.h"

namespace {

struct Geometry {
    const char* name;
    int n;
    int chart_width, chart_height;
    int64_t source_x;   // chart column of source column 0
    int source_width;   // source columns; boxes past the last one repeat it
    int first_line;     // chart line of the box rows' top
    int table_count;    // entries of the colour table (indices beyond: black)
    int columns;        // destination columns
};

const Geometry kGeometries[] = {
    {"2x2 inside", 2, 64, 16, 4, 40, 3, 256, 20},
    {"3x3 inside", 3, 64, 16, 1, 60, 2, 256, 20},
    {"4x4 inside", 4, 64, 16, 0, 64, 5, 256, 16},
    {"5x5 generic size", 5, 64, 16, 2, 60, 0, 256, 12},
    {"17x17 beyond packed sums", 17, 80, 40, 0, 80, 4, 256, 4},
    {"left of the chart", 4, 40, 12, -6, 40, 1, 256, 10},
    {"past the chart's right edge", 4, 40, 12, 25, 40, 1, 256, 10},
    {"boxes past the source's last column", 3, 64, 12, 10, 20, 1, 256, 9},
    {"rows above the chart", 4, 40, 12, 0, 40, -2, 256, 10},
    {"rows below the chart", 4, 40, 12, 0, 40, 10, 256, 10},
    {"indices without a colour", 2, 64, 8, 0, 64, 0, 40, 32},
    {"whole box outside the chart", 2, 16, 8, -40, 20, 0, 256, 10},
};

uint32_t Colour(int i) { return (static_cast<uint32_t>(i) * 2654435761u) & 0x00FFFFFFu; }

class BoxAverageTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(BoxAverageTest, IndicesGiveTheBytesOfTheDrawnRows) {
    const Geometry g = GetParam();
    // Indices with short runs and every value up to 255.
    std::vector<std::vector<unsigned char>> chart(static_cast<size_t>(g.chart_height));
    for (int y = 0; y < g.chart_height; y++)
        for (int x = 0; x < g.chart_width; x++)
            chart[y].push_back(static_cast<unsigned char>((x / 3 * 37 + y * 11 + (x * y) % 7) % 256));
    std::vector<uint32_t> table(static_cast<size_t>(g.table_count));
    for (int i = 0; i < g.table_count; i++) table[i] = Colour(i);

    // Box starts as the view lays them out: every n columns, the last
    // boxes past the chart black.
    std::vector<int> box_start(static_cast<size_t>(g.columns));
    for (int x = 0; x < g.columns; x++) box_start[x] = x * g.n < g.chart_width - g.source_x ? x * g.n : -1;
    const BoxRow box{box_start.data(), 0, g.columns, g.n, g.source_width - 1};

    // The rows as the rectangle fetch draws them: chart columns
    // [source_x, source_x + source_width), outside the chart black.
    const size_t row_bytes = static_cast<size_t>(3) * g.source_width;
    std::vector<unsigned char> rows(row_bytes * g.n, 0);
    std::vector<const unsigned char*> lines(static_cast<size_t>(g.n), nullptr);
    for (int k = 0; k < g.n; k++) {
        const int line = g.first_line + k;
        if (line < 0 || line >= g.chart_height) continue;
        lines[k] = chart[line].data();
        MapRectRow(rows.data() + row_bytes * k, lines[k], g.source_x, g.source_x + g.source_width, g.chart_width,
                   table.data(), g.table_count);
    }
    std::vector<unsigned char> expected(static_cast<size_t>(3) * g.columns, 0xAB);
    AverageBoxRow(box, rows.data(), row_bytes, 0, expected.data());

    BoxColours colours;
    FillBoxColours(colours, table.data(), g.table_count);
    std::vector<unsigned char> got(expected.size(), 0xCD);
    AverageBoxRowOfIndices(box, lines.data(), g.source_x, g.chart_width, colours, got.data());
    EXPECT_EQ(got, expected);
    // Not all black, so that the comparison says something.
    if (g.first_line + g.n > 0 && g.first_line < g.chart_height && g.source_x + g.source_width > 0 &&
        g.source_x < g.chart_width) {
        EXPECT_NE(std::count(expected.begin(), expected.end(), 0), static_cast<long>(expected.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, BoxAverageTest, ::testing::ValuesIn(kGeometries),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A hand-worked 2 × 2 box: the mean of each byte, truncated.
TEST(BoxAverage, MeanOfEachByteTruncated) {
    const unsigned char line0[] = {0, 1}, line1[] = {2, 3};
    const uint32_t table[] = {0x000A0001, 0x000B0002, 0x000C0003, 0x000D00FF};
    BoxColours colours;
    FillBoxColours(colours, table, 4);
    const int start[] = {0};
    const BoxRow box{start, 0, 1, 2, 1};
    const unsigned char* lines[] = {line0, line1};
    unsigned char out[3];
    AverageBoxRowOfIndices(box, lines, 0, 2, colours, out);
    EXPECT_EQ(out[0], (1 + 2 + 3 + 255) / 4);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], (10 + 11 + 12 + 13) / 4);
}

}  // namespace
