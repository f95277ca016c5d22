// The parts of a tile pyramid: every tile of every zoom in exactly one
// part, a lower tile in the part of its westmost child at the highest zoom,
// and the parts about equal in tiles at the highest zoom.
#include "export/tile_shard.h"

#include <gtest/gtest.h>

#include "export/tile_metadata.h"

namespace {

using orvik_export::TileChart;
using orvik_export::TileShard;

// A chart of which the parts need only the box.
struct BoxChart : TileChart {
    BoxChart(double w, double s, double e, double n) {
        west = w;
        south = s;
        east = e;
        north = n;
    }
    void ChartPixel(double, double, double* x, double* y) const override { *x = *y = 0; }
    void ReadRect(int, int, int, int, uint8_t*, uint8_t*) override {}
};

TEST(TileShardTest, EveryTileInExactlyOnePartAndLowerTilesFollowTheirChildren) {
    BoxChart harbour(5.24, 50.17, 5.39, 50.23), coast(4.0, 49.0, 6.5, 50.5), across(179.2, -17.5, 181.3, -16.0);
    struct Case {
        std::vector<TileChart*> charts;
        int max_zoom, parts;
    };
    const Case cases[] = {
        {{&harbour}, 14, 1}, {{&harbour}, 14, 2}, {{&harbour, &coast}, 12, 3}, {{&coast}, 11, 7}, {{&across}, 12, 4},
        // More parts than columns: some parts are empty, none overlap.
        {{&harbour}, 11, 9},
    };
    for (const Case& c : cases) {
        std::vector<TileShard> shards;
        for (int k = 1; k <= c.parts; k++) shards.emplace_back(c.charts, c.max_zoom, k, c.parts);
        std::vector<long> top(static_cast<size_t>(c.parts));
        for (int z = c.max_zoom - 4; z <= c.max_zoom; z++) {
            for (const TileChart* chart : c.charts)
                for (const auto& r : orvik_export::TileRectsOf({chart->west, chart->south, chart->east, chart->north}, z))
                    for (int x = r.x_first; x <= r.x_last; x++)
                        for (int y = r.y_first; y <= r.y_last; y++) {
                            int owners = 0, owner = -1;
                            for (int k = 0; k < c.parts; k++)
                                if (shards[static_cast<size_t>(k)].Contains(z, x, y)) {
                                    owners++;
                                    owner = k;
                                }
                            ASSERT_EQ(owners, 1) << "zoom " << z << " tile " << x << "," << y << " of " << c.parts;
                            const int d = c.max_zoom - z;
                            EXPECT_TRUE(shards[static_cast<size_t>(owner)].Contains(c.max_zoom, x << d, y << d));
                            if (z == c.max_zoom) top[static_cast<size_t>(owner)]++;
                        }
        }
        // Balanced where the columns allow: no part above twice its share
        // plus a column's tiles.
        long total = 0;
        for (long t : top) total += t;
        for (long t : top) EXPECT_LE(t, 2 * total / c.parts + 64) << c.parts << " parts";
    }
}

TEST(TileShardTest, ParseTakesOnlyKOfN) {
    struct Case {
        const char* text;
        bool ok;
        int k = 0, n = 0;
    };
    const Case cases[] = {{"1/1", true, 1, 1}, {"2/3", true, 2, 3}, {"10000/10000", true, 10000, 10000},
                          {"0/2", false}, {"3/2", false}, {"1/0", false}, {"-1/2", false}, {"1/2/3", false},
                          {"a/b", false}, {"1", false}, {"", false}, {"1/10001", false}, {" 1/2", false}};
    for (const Case& c : cases) {
        int k = 0, n = 0;
        std::string error;
        EXPECT_EQ(TileShard::Parse(c.text, &k, &n, &error), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(std::make_pair(k, n), std::make_pair(c.k, c.n)) << c.text;
        else EXPECT_FALSE(error.empty());
    }
}

}  // namespace
