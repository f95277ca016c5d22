// The tile maker over charts that are pictures with a known georeference:
// a chart whose pixel grid is the Web Mercator grid of some zoom, so that
// every tile pixel's chart pixel is known exactly.
#include "export/tile_set.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

#include <png.h>
#include <sqlite3.h>

#include "export/mbtiles_file.h"
#include "export/raster_pyramid.h"
#include "export/reduction_cache.h"
#include "toolkit/worker_threads.h"

namespace {

using namespace orvik_export;

// Pixel (x, y) of the chart is world pixel (x0 + x * step, y0 + y * step) at
// zoom `zoom` (pixel centres at +0.5), so one chart pixel covers step world
// pixels a side.
class GridChart : public TileChart {
public:
    GridChart(int zoom, double x0, double y0, double step, int w, int h, int chart_scale)
        : m_zoom(zoom), m_x0(x0), m_y0(y0), m_step(step) {
        width = w;
        height = h;
        scale = chart_scale;
        centre_lat = WorldYToLat(y0 + h * step / 2, zoom);
        centre_lon = WorldXToLon(x0 + w * step / 2, zoom);
        pixel_metres = TilePixelMetres(centre_lat, zoom) * step;
        north = WorldYToLat(y0, zoom);
        south = WorldYToLat(y0 + h * step, zoom);
        west = WorldXToLon(x0, zoom);
        east = WorldXToLon(x0 + w * step, zoom);
        colours.assign(static_cast<size_t>(w) * h * 3, 0);
    }
    void ChartPixel(double lat, double lon, double* x, double* y) const override {
        conversions++;
        *x = (LonToWorldX(lon, m_zoom) - m_x0) / m_step - 0.5;
        *y = (LatToWorldY(lat, m_zoom) - m_y0) / m_step - 0.5;
    }
    void ReadRect(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable) override {
        rows_read += rows;
        pixels_read += static_cast<long>(columns) * rows;
        for (int r = 0; r < rows; r++) {
            const bool bad = y + r >= unreadable_from;
            unreadable[r] = bad;
            for (int k = 0; k < columns * 3; k++)
                rgb[(static_cast<size_t>(r) * columns) * 3 + k] =
                    bad ? 0 : colours[(static_cast<size_t>(y + r) * width + x) * 3 + k];
        }
    }
    void Fill(uint8_t r, uint8_t g, uint8_t b) {
        for (size_t i = 0; i < colours.size(); i += 3) colours[i] = r, colours[i + 1] = g, colours[i + 2] = b;
    }
    // Where pixel (x, y) is, by this chart's own conversion.
    ReferencePoint At(double x, double y) const {
        return {x, y, WorldYToLat(m_y0 + (y + 0.5) * m_step, m_zoom), WorldXToLon(m_x0 + (x + 0.5) * m_step, m_zoom)};
    }
    std::vector<uint8_t> colours;
    long rows_read = 0, pixels_read = 0;
    mutable std::atomic<long> conversions{0};
    int unreadable_from = 1 << 30;  // rows from here on cannot be read

private:
    int m_zoom;
    double m_x0, m_y0, m_step;
};

struct Tiles {
    std::string path;
    explicit Tiles(const char* name) : path(std::string("/tmp/orvik-tile-set-") + std::to_string(getpid()) + name) {}
    ~Tiles() { std::remove(path.c_str()); }

    // R,G,B,A of pixel (px, py) of tile (z, x, y), y from the north; empty
    // when the tile is not in the file.
    std::vector<int> Pixel(int z, int x, int y, int px, int py) const {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT tile_data FROM tiles WHERE zoom_level=? AND tile_column=? AND tile_row=?", -1,
                           &st, nullptr);
        sqlite3_bind_int(st, 1, z);
        sqlite3_bind_int(st, 2, x);
        sqlite3_bind_int(st, 3, TmsRow(y, z));
        std::vector<int> out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, sqlite3_column_blob(st, 0), sqlite3_column_bytes(st, 0));
            image.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * 256 + px) * 4];
            out = {p[0], p[1], p[2], p[3]};
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // Every tile's bytes by (z, x, TMS row).
    std::map<std::tuple<int, int, int>, std::string> All() const {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles", -1, &st, nullptr);
        std::map<std::tuple<int, int, int>, std::string> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out[{sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2)}] =
                std::string(static_cast<const char*>(sqlite3_column_blob(st, 3)), sqlite3_column_bytes(st, 3));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    int Count(int z) const {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles WHERE zoom_level=?", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, z);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    }
};

bool Write(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom, const Tiles& out, int threads = 3,
           TileSetResult* result = nullptr, size_t memory = kDefaultMemoryBytes) {
    MbtilesFile file;
    std::string error;
    // The writer takes a new file, as the command's output file gives it.
    std::remove(out.path.c_str());
    if (!file.Create(out.path, &error)) return false;
    TileSetOptions options;
    options.min_zoom = min_zoom;
    options.max_zoom = max_zoom;
    options.memory_bytes = memory;
    WorkerThreads workers(threads);
    options.threads = &workers;
    TileSetResult own;
    if (!WriteTileSet(charts, options, file, result ? result : &own, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return file.Commit(&error);
}

TEST(RasterPyramidTest, LevelsAverageTheirBlocksEdgesIncluded) {
    // 5 x 3 pixels; red = 10 x + y.
    std::vector<uint8_t> rgb(5 * 3 * 3, 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) rgb[(y * 5 + x) * 3] = static_cast<uint8_t>(10 * x + y);
    RasterPyramid p;
    p.Start(5, 3, 2);
    ASSERT_EQ(p.BandRows(), 4);
    p.AddRows(rgb.data(), 3);
    EXPECT_EQ(p.LevelWidth(1), 3);
    EXPECT_EQ(p.LevelHeight(1), 2);
    // The chart's own box average: sums divided by the box's pixels,
    // truncated; the last column and row stand in for what lies past them.
    EXPECT_EQ(p.Pixel(1, 0, 0)[0], 5);   // (0 + 1 + 10 + 11) / 4 = 5.5, truncated
    EXPECT_EQ(p.Pixel(1, 2, 0)[0], 40);  // the last column twice: (40 + 41 + 40 + 41) / 4 = 40.5
    EXPECT_EQ(p.Pixel(1, 1, 1)[0], 27);  // the last row twice: (22 + 32 + 22 + 32) / 4
    EXPECT_EQ(p.Pixel(1, 2, 1)[0], 42);  // one pixel, four times
    EXPECT_EQ(p.LevelWidth(2), 2);
    EXPECT_EQ(p.Pixel(2, 0, 0)[0], 16);  // x 0..3, y 0..2 and row 2 again: 260 / 16 = 16.25
    EXPECT_EQ(p.Pixel(2, 1, 0)[0], 41);  // column 4 four times, rows 0, 1, 2, 2: 660 / 16 = 41.25
}

TEST(RasterPyramidTest, PartsOfABandMakeWhatTheWholeRowsMakeAndEmptyBandsHaveNoData) {
    // 700 x 600 pixels, levels 1 to 8 (bands of 256 rows): the whole rows
    // at once, and each band in parts of 256 columns with the second band
    // never given and one row of the third marked without data.
    const int w = 700, h = 600;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint8_t>((i * 7919) >> 3);
    RasterPyramid whole, parts;
    whole.Start(w, h, 8);
    parts.Start(w, h, 8);
    ASSERT_EQ(whole.Bands(), 3);
    std::vector<uint8_t> part;
    for (int band = 0; band < 3; band++) {
        const int y0 = band * 256, rows = std::min(256, h - y0);
        whole.AddRows(&rgb[static_cast<size_t>(y0) * w * 3], rows);
        if (band == 1) continue;
        for (int x0 = 0; x0 < w; x0 += 256) {
            const int columns = std::min(256, w - x0);
            part.resize(static_cast<size_t>(columns) * rows * 3);
            for (int r = 0; r < rows; r++)
                std::copy_n(&rgb[(static_cast<size_t>(y0 + r) * w + x0) * 3], columns * 3, &part[static_cast<size_t>(r) * columns * 3]);
            parts.AddPart(band, part.data(), x0, columns, rows);
        }
    }
    parts.MarkRowWithoutData(517);
    EXPECT_EQ(parts.bytes(), 2 * whole.bytes() / 3);
    for (int k = 1; k <= 8; k++)
        for (int iy = 0; iy < whole.LevelHeight(k); iy++)
            for (int ix = 0; ix < whole.LevelWidth(k); ix++) {
                const int first_row = iy << k, last_row = std::min(h, (iy + 1) << k) - 1;
                const bool in_second = (first_row >> 8) == 1 || (last_row >> 8) == 1;
                const bool marked = first_row <= 517 && 517 <= last_row;
                const uint8_t* p = parts.Pixel(k, ix, iy);
                if (in_second || marked) {
                    EXPECT_EQ(p, nullptr) << k << " " << ix << " " << iy;
                } else {
                    ASSERT_NE(p, nullptr) << k << " " << ix << " " << iy;
                    EXPECT_TRUE(std::equal(p, p + 3, whole.Pixel(k, ix, iy))) << k << " " << ix << " " << iy;
                }
            }
}

TEST(TileSetTest, UnreadableRowsAreTransparentAndNoOtherRowStandsIn) {
    // One chart pixel a tile pixel at zoom 12 and a quarter of one at 10:
    // rows 40 and on cannot be read.
    GridChart chart(12, 1000 * 256, 1000 * 256, 1.0, 256, 256, 5000);
    chart.Fill(10, 200, 30);
    chart.unreadable_from = 40;
    Tiles out("-unreadable.mbtiles");
    TileSetResult result;
    ASSERT_TRUE(Write({&chart}, 10, 12, out, 3, &result));
    ASSERT_EQ(result.unreadable_rows.size(), 1u);
    EXPECT_EQ(result.unreadable_rows[0].front(), 40);
    EXPECT_EQ(result.unreadable_rows[0].back(), 255);
    EXPECT_EQ(out.Pixel(12, 1000, 1000, 5, 39), (std::vector<int>{10, 200, 30, 255}));
    EXPECT_EQ(out.Pixel(12, 1000, 1000, 5, 40)[3], 0);
    EXPECT_EQ(out.Pixel(12, 1000, 1000, 200, 255)[3], 0);
    // Zoom 10 averages blocks of 4 x 4: rows 0-39 make ten whole blocks.
    EXPECT_EQ(out.Pixel(10, 250, 250, 0, 9), (std::vector<int>{10, 200, 30, 255}));
    EXPECT_EQ(out.Pixel(10, 250, 250, 0, 10)[3], 0);
}

TEST(TileSetTest, TilePixelsTakeTheChartPixelTheyFallOn) {
    // At zoom 10 one chart pixel is one world pixel; the chart starts
    // 100.5 px into tile (300, 400) so that tiles cut it anywhere.
    GridChart chart(10, 300 * 256 + 100, 400 * 256 + 30, 1.0, 500, 300, 50000);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 500; x++) {
            uint8_t* p = &chart.colours[(y * 500 + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x >> 8 | (y >> 8) << 4);
        }
    Tiles out("pixels.mbtiles");
    TileSetResult result;
    ASSERT_TRUE(Write({&chart}, 10, 10, out, 3, &result));
    // Tiles 300..302 x 400..401 hold the chart: no more, no less.
    EXPECT_EQ(out.Count(10), 6);
    EXPECT_EQ(result.tiles_written, 6);
    struct Case {
        int chart_x, chart_y;
    } cases[] = {{0, 0}, {155, 0}, {156, 0}, {499, 299}, {250, 225}, {411, 226}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chart_x << "," << c.chart_y);
        const int wx = 300 * 256 + 100 + c.chart_x, wy = 400 * 256 + 30 + c.chart_y;
        const std::vector<int> p = out.Pixel(10, wx / 256, wy / 256, wx % 256, wy % 256);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p, (std::vector<int>{c.chart_x & 255, c.chart_y & 255, c.chart_x >> 8 | (c.chart_y >> 8) << 4, 255}));
    }
    // Just outside the raster: transparent.
    EXPECT_EQ(out.Pixel(10, 300, 400, 99, 40)[3], 0);
    EXPECT_EQ(out.Pixel(10, 302, 401, 90, 74)[3], 0);
}

TEST(TileSetTest, CoarserZoomsAverageAndOneThreadMakesTheSameTiles) {
    // A checkerboard of black and white pixels: one zoom out, every tile
    // pixel averages a 2 x 2 block of it and is grey.
    GridChart chart(12, 1000 * 256, 1500 * 256, 1.0, 512, 512, 50000);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++)
            for (int c = 0; c < 3; c++) chart.colours[(y * 512 + x) * 3 + c] = (x + y) % 2 ? 255 : 0;
    int min_zoom = 0, max_zoom = 0;
    DefaultZooms({&chart}, &min_zoom, &max_zoom);
    EXPECT_EQ(max_zoom, 12);
    EXPECT_EQ(min_zoom, 8);
    EXPECT_EQ(ReductionLevel(chart, 12), 0);
    EXPECT_EQ(ReductionLevel(chart, 11), 1);
    EXPECT_EQ(ReductionLevel(chart, 9), 3);
    Tiles many("threads.mbtiles"), one("one.mbtiles");
    ASSERT_TRUE(Write({&chart}, 10, 12, many, 4));
    ASSERT_TRUE(Write({&chart}, 10, 12, one, 1));
    // 2 x 255 over 4 pixels is 127.5, truncated as the chart's view does.
    EXPECT_EQ(many.Pixel(11, 500, 750, 10, 10), (std::vector<int>{127, 127, 127, 255}));
    EXPECT_EQ(many.Pixel(10, 250, 375, 100, 100), (std::vector<int>{127, 127, 127, 255}));
    EXPECT_EQ(many.Pixel(12, 1000, 1500, 0, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(many.Pixel(12, 1000, 1500, 1, 0), (std::vector<int>{255, 255, 255, 255}));
    for (int z = 10; z <= 12; z++) EXPECT_EQ(many.Count(z), one.Count(z));
    EXPECT_EQ(many.Pixel(12, 1001, 1501, 77, 200), one.Pixel(12, 1001, 1501, 77, 200));
}

TEST(TileSetTest, SmallerScaleNumberWinsCoverageClipsAndEmptyTilesAreLeftOut) {
    GridChart overview(10, 200 * 256, 300 * 256, 2.0, 400, 300, 100000);  // 3 x 2 tiles... and more
    overview.Fill(0, 0, 255);
    GridChart detail(10, 201 * 256, 301 * 256, 1.0, 256, 256, 25000);
    detail.Fill(255, 0, 0);
    // The detail covers only its upper-left triangle.
    detail.coverage = {{-0.5, -0.5}, {255.5, -0.5}, {-0.5, 255.5}};
    Tiles out("priority.mbtiles");
    for (int order = 0; order < 2; order++) {
        SCOPED_TRACE(order);
        ASSERT_TRUE(Write(order ? std::vector<TileChart*>{&detail, &overview} : std::vector<TileChart*>{&overview, &detail},
                          10, 10, out));
        EXPECT_EQ(out.Pixel(10, 201, 301, 20, 20), (std::vector<int>{255, 0, 0, 255}));   // both: the detail
        EXPECT_EQ(out.Pixel(10, 201, 301, 230, 230), (std::vector<int>{0, 0, 255, 255})); // outside its triangle
        EXPECT_EQ(out.Pixel(10, 200, 300, 5, 5), (std::vector<int>{0, 0, 255, 255}));     // the overview alone
        EXPECT_TRUE(out.Pixel(10, 204, 303, 0, 0).empty());  // beyond both
        EXPECT_EQ(out.Count(10), 4 * 3);  // the overview's 800 x 600 world pixels
    }
}

TEST(TileSetTest, AChartAcross180DegreesFillsTilesAtBothEnds) {
    // Zoom 4: 16 tiles a side; the chart runs from world x 4000 to 4200 of 4096.
    class Across : public GridChart {
    public:
        Across() : GridChart(4, 4000, 1900, 1.0, 200, 50, 50000) {}
        void ChartPixel(double lat, double lon, double* x, double* y) const override {
            if (lon < 0) lon += 360;  // positions east of 180 continue the chart
            GridChart::ChartPixel(lat, lon, x, y);
        }
    } chart;
    chart.Fill(10, 20, 30);
    EXPECT_GT(chart.east, 180);
    Tiles out("across.mbtiles");
    ASSERT_TRUE(Write({&chart}, 4, 4, out));
    EXPECT_EQ(out.Pixel(4, 15, 7, 4000 - 15 * 256 + 50, 1910 - 7 * 256), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(out.Pixel(4, 0, 7, 50, 1910 - 7 * 256), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(out.Count(4), 2);
}

TEST(ReductionBandTest, BandsHoldThePyramidsBytesRowsWithoutDataIncluded) {
    // An odd-sized chart of random colours, two stretches of unreadable
    // lines; each band read in parts of a few blocks.
    const int w = 301, h = 1100;
    GridChart chart(12, 0, 0, 1.0, w, h, 1000);
    std::mt19937 random(7);
    for (uint8_t& v : chart.colours) v = static_cast<uint8_t>(random());
    const std::vector<int> bad = {100, 101, 600, 601, 602, 1099};
    auto unreadable = [&](int y) { return std::find(bad.begin(), bad.end(), y) != bad.end(); };
    const ReadChartRect read = [&](int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* flags) {
        chart.ReadRect(x, y, columns, rows, rgb, flags);
        for (int r = 0; r < rows; r++)
            if (unreadable(y + r)) flags[r] = 1;
    };
    for (int level : {1, 2, 3, 5}) {
        SCOPED_TRACE(level);
        RasterPyramid pyramid;
        pyramid.Start(w, h, level);
        std::vector<uint8_t> band(static_cast<size_t>(w) * pyramid.BandRows() * 3);
        for (int y = 0; y < h; y += pyramid.BandRows()) {
            const int rows = std::min(pyramid.BandRows(), h - y);
            std::vector<uint8_t> flags(static_cast<size_t>(rows));
            chart.ReadRect(0, y, w, rows, band.data(), flags.data());
            pyramid.AddRows(band.data(), rows);
        }
        for (int y : bad) pyramid.MarkRowWithoutData(y);
        const int block = 1 << level, lh = (h + block - 1) / block, lw = (w + block - 1) / block;
        int level_rows = 0;
        for (int set = 0; set * kReductionSetRows < h; set++) {
            const auto got = BuildReductionSet(w, h, level, set, read, static_cast<size_t>(kReductionSetRows) * 32 * 3 * 3);
            ASSERT_EQ(got->levels.size(), static_cast<size_t>(level) + 1);
            // The bytes a batch counts for a set before it is built: exact
            // for a whole set, an upper bound at the chart's foot.
            if ((set + 1) * kReductionSetRows <= h) EXPECT_EQ(got->bytes(), FullReductionSetBytes(w, level));
            else EXPECT_LT(got->bytes(), FullReductionSetBytes(w, level));
            // Every level of the set, each as the pyramid up to it makes it.
            for (int k = 1; k <= level; k++) {
                const ReductionBand& band = got->levels[static_cast<size_t>(k)];
                if (k < level) continue;  // the pyramid below holds levels 1 .. level too, checked at the last
                ASSERT_EQ(band.width, lw);
                level_rows += band.rows;
                for (int iy = band.first_row; iy < band.first_row + band.rows; iy++)
                    for (int ix = 0; ix < lw; ix++) {
                        const uint8_t* want = pyramid.Pixel(level, ix, iy);
                        const uint8_t* have = band.Pixel(ix, iy);
                        ASSERT_EQ(want == nullptr, have == nullptr) << ix << "," << iy;
                        if (want) {
                            ASSERT_EQ(std::vector<uint8_t>(want, want + 3), std::vector<uint8_t>(have, have + 3))
                                << ix << "," << iy;
                        }
                    }
            }
        }
        EXPECT_EQ(level_rows, lh);
    }
    // The levels below the deepest of a set are the pyramid's levels too.
    RasterPyramid pyramid;
    pyramid.Start(w, h, 5);
    {
        std::vector<uint8_t> band(static_cast<size_t>(w) * pyramid.BandRows() * 3);
        for (int y = 0; y < h; y += pyramid.BandRows()) {
            const int rows = std::min(pyramid.BandRows(), h - y);
            std::vector<uint8_t> flags(static_cast<size_t>(rows));
            chart.ReadRect(0, y, w, rows, band.data(), flags.data());
            pyramid.AddRows(band.data(), rows);
        }
        for (int y : bad) pyramid.MarkRowWithoutData(y);
    }
    for (int set = 0; set * kReductionSetRows < h; set++) {
        const auto got = BuildReductionSet(w, h, 5, set, read, size_t{1} << 20);
        for (int k = 1; k <= 5; k++) {
            const ReductionBand& band = got->levels[static_cast<size_t>(k)];
            for (int iy = band.first_row; iy < band.first_row + band.rows; iy++)
                for (int ix = 0; ix < band.width; ix++) {
                    const uint8_t* want = pyramid.Pixel(k, ix, iy);
                    const uint8_t* have = band.Pixel(ix, iy);
                    ASSERT_EQ(want == nullptr, have == nullptr) << k << ":" << ix << "," << iy;
                    if (want) {
                        ASSERT_EQ(0, std::memcmp(want, have, 3)) << k << ":" << ix << "," << iy;
                    }
                }
        }
    }
}

TEST(ReductionCacheTest, OneBuildABandAtOnceAndTheLeastRecentlyUsedGoFirst) {
    ReductionCache cache(3000);
    auto band = [](size_t bytes) {
        auto b = std::make_shared<ReductionSet>();
        b->levels.resize(2);
        b->levels[1].rgb.resize(bytes);
        return std::shared_ptr<const ReductionSet>(b);
    };
    // Eight threads asking for the same band at once: one build.
    std::atomic<int> builds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            cache.Get(ReductionCache::KeyOf(1, 1, 0), [&] {
                builds++;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return band(1000);
            });
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(builds.load(), 1);
    int built = 0;
    auto get = [&](int chart, int b) {
        return cache.Get(ReductionCache::KeyOf(static_cast<uint64_t>(chart), 1, b), [&] {
            built++;
            return band(1000);
        });
    };
    get(1, 1);
    get(1, 2);  // three bands: the budget
    get(1, 0);  // used again: the most recent
    get(2, 0);  // a fourth: band (1, 1) goes
    EXPECT_EQ(built, 3);
    EXPECT_LE(cache.bytes(), 3000u);
    get(1, 0);
    get(1, 2);
    EXPECT_EQ(built, 3);
    get(1, 1);  // built again
    EXPECT_EQ(built, 4);
    EXPECT_LE(cache.peak_bytes(), 4000u);  // the budget and the band just built
}

TEST(TileSetTest, SameBytesOnOneAndFourThreadsAndUnderAMemoryBoundThatLetsBandsGo) {
    // Three charts of three scales, two overlapping, one apart; zooms 6 to
    // 10 take reductions up to level 4.
    GridChart overview(10, 200 * 256, 300 * 256, 2.0, 700, 500, 100000);
    GridChart detail(10, 201 * 256, 301 * 256, 1.0, 600, 400, 25000);
    GridChart apart(10, 260 * 256, 320 * 256, 1.0, 500, 500, 50000);
    std::mt19937 random(3);
    for (GridChart* c : {&overview, &detail, &apart})
        for (size_t i = 0; i < c->colours.size(); i++) c->colours[i] = static_cast<uint8_t>(random() % 4 * 60 + i % 3);
    detail.coverage = {{-0.5, -0.5}, {599.5, -0.5}, {-0.5, 399.5}};
    const std::vector<TileChart*> charts = {&overview, &detail, &apart};
    Tiles one("bytes-one.mbtiles"), four("bytes-four.mbtiles"), tight("bytes-tight.mbtiles");
    TileSetResult r1, r4, rt;
    ASSERT_TRUE(Write(charts, 6, 10, one, 1, &r1));
    ASSERT_TRUE(Write(charts, 6, 10, four, 4, &r4));
    // 256 KiB: the reductions' half holds a few bands, which are let go and
    // built again.
    ASSERT_TRUE(Write(charts, 6, 10, tight, 4, &rt, size_t{256} << 10));
    const auto a = one.All(), b = four.All(), c = tight.All();
    EXPECT_GT(a.size(), 20u);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_EQ(r1.tiles_written, static_cast<long>(a.size()));
    EXPECT_EQ(r1.reduction_builds, r4.reduction_builds);
    EXPECT_GE(rt.reduction_builds, r4.reduction_builds);
    // The bound's half (128 KiB) and the bands of one batch beyond it; with
    // room, every band stays to the end.
    EXPECT_LT(rt.reduction_peak_bytes, r4.reduction_peak_bytes / 2);
}

TEST(TileSetTest, OnlyTheChartsWhoseTilesTheseAreGetAGrid) {
    // Two charts far apart: neither is converted for the other's tiles.
    GridChart a(10, 100 * 256, 100 * 256, 1.0, 300, 300, 50000), b(10, 700 * 256, 600 * 256, 1.0, 300, 300, 50000);
    a.Fill(1, 2, 3);
    b.Fill(4, 5, 6);
    Tiles out("meets.mbtiles");
    TileSetResult result;
    ASSERT_TRUE(Write({&a, &b}, 10, 10, out, 3, &result));
    const long nodes = kGridNodes * kGridNodes;
    EXPECT_EQ(a.conversions.load(), nodes * CountTiles({&a}, 10, 10));
    EXPECT_EQ(b.conversions.load(), nodes * CountTiles({&b}, 10, 10));
    EXPECT_EQ(result.tiles_written + result.tiles_empty, CountTiles({&a}, 10, 10) + CountTiles({&b}, 10, 10));
    EXPECT_EQ(out.Count(10), result.tiles_written);
}

TEST(TileSetTest, EachChartUpToItsOwnNativeZoom) {
    struct Case {
        int native, finest, min_zoom, max_zoom, top;
    } cases[] = {
        {9, 10, 6, 10, 9},    // coarser than the finest: its own
        {10, 10, 6, 10, 10},  // the finest
        {10, 10, 6, 12, 12},  // the finest, to a --zoom beyond every chart
        {7, 10, 8, 12, 8},    // native below the lowest zoom: the lowest still
        {14, 14, 6, 10, 10},  // above the highest: the highest
        {12, 14, 6, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.native << " " << c.finest << " " << c.min_zoom << "-" << c.max_zoom);
        EXPECT_EQ(TopZoom(c.native, c.finest, c.min_zoom, c.max_zoom), c.top);
    }
    // An overview of two world pixels a chart pixel at zoom 10 (native 9)
    // beside a detail of one (native 10).
    GridChart overview(10, 200 * 256, 300 * 256, 2.0, 400, 300, 100000), detail(10, 201 * 256, 301 * 256, 1.0, 256, 256, 25000);
    overview.Fill(0, 0, 255);
    detail.Fill(255, 0, 0);
    EXPECT_EQ(TopZooms({&overview, &detail}, 8, 11), (std::vector<int>{9, 11}));
    Tiles out("native.mbtiles");
    ASSERT_TRUE(Write({&overview, &detail}, 8, 10, out));
    EXPECT_EQ(out.Pixel(9, 100, 150, 10, 10), (std::vector<int>{0, 0, 255, 255}));  // the overview alone
    EXPECT_TRUE(out.Pixel(10, 200, 300, 10, 10).empty());                          // past its native zoom: no tile
    EXPECT_EQ(out.Pixel(10, 201, 301, 10, 10), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(out.Count(10), 1);
    EXPECT_EQ(CountTiles({&overview, &detail}, 8, 10), out.Count(8) + out.Count(9) + out.Count(10));
}

TEST(TileSetTest, ChartsSkippedOffTheirPlaceSetNeitherTheZoomsNorTheTopZooms) {
    // Natives 12, 10 and 8. The fine chart is always off its place; the
    // middle one only from zoom 6 down.
    GridChart fine(10, 200 * 256, 300 * 256, 0.25, 400, 400, 10000), middle(10, 210 * 256, 300 * 256, 1.0, 300, 300, 50000),
        coarse(10, 220 * 256, 300 * 256, 4.0, 100, 100, 200000);
    const std::vector<TileChart*> charts = {&fine, &middle, &coarse};
    int all_min = 0, all_max = 0;
    DefaultZooms(charts, &all_min, &all_max);
    ASSERT_EQ(all_max, 12);
    struct Check {
        size_t chart;
        int min_zoom, top_zoom;
        bool operator==(const Check& o) const { return chart == o.chart && min_zoom == o.min_zoom && top_zoom == o.top_zoom; }
    };
    struct Case {
        bool zooms_given;
        int min_zoom, max_zoom;
        bool middle_off_below_7;
        std::vector<size_t> kept;
        int kept_min, kept_max;
        std::vector<Check> checks;  // in order
    };
    const std::vector<Case> cases = {
        // The default zooms follow the charts kept: 6-10 without the fine
        // chart, where the middle one is off; then the coarse one's 4-8.
        {false, 8, 12, true, {2}, 4, 8, {{0, 8, 12}, {1, 8, 10}, {2, 8, 8}, {1, 6, 10}, {2, 6, 8}, {2, 4, 8}}},
        {false, 8, 12, false, {1, 2}, 6, 10, {{0, 8, 12}, {1, 8, 10}, {2, 8, 8}, {1, 6, 10}, {2, 6, 8}}},
        // Given zooms stay; the middle chart, now the finest, goes up to the
        // highest and is checked there.
        {true, 8, 12, true, {1, 2}, 8, 12, {{0, 8, 12}, {1, 8, 10}, {2, 8, 8}, {1, 8, 12}, {2, 8, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zooms_given << " " << c.middle_off_below_7);
        int min_zoom = c.min_zoom, max_zoom = c.max_zoom;
        std::vector<Check> checks;
        const std::vector<size_t> kept =
            KeepChartsInPlace(charts, c.zooms_given, &min_zoom, &max_zoom, [&](size_t n, int lowest, int top) {
                checks.push_back({n, lowest, top});
                return n == 2 || (n == 1 && !(c.middle_off_below_7 && lowest < 7));
            });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(min_zoom, c.kept_min);
        EXPECT_EQ(max_zoom, c.kept_max);
        EXPECT_TRUE(checks == c.checks);
    }
    // None off: one look at each, nothing changes.
    int min_zoom = 8, max_zoom = 12, looks = 0;
    EXPECT_EQ(KeepChartsInPlace(charts, false, &min_zoom, &max_zoom, [&](size_t, int, int) { return ++looks > 0; }),
              (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(max_zoom, 12);
}

TEST(TilePlacementTest, CountsInThePixelsTheTileDraws) {
    // A chart of 0.3 m pixels on a grid of latitude and longitude, drawn at
    // zoom 0: the grid's interpolation over 16 tile pixels (2,500 km) is
    // many chart pixels off, a small part of one tile pixel.
    constexpr double kDegrees = 3e-6;
    class Plate : public GridChart {
    public:
        Plate() : GridChart(19, 140000.0 * 256, 90000.0 * 256, 1.0, 2000, 1500, 5000) {}
        void ChartPixel(double lat, double lon, double* x, double* y) const override {
            *x = (lon - west) / kDegrees - 0.5;
            *y = (north - lat) / kDegrees - 0.5;
        }
        ReferencePoint Own(double x, double y) const {
            return {x, y, north - (y + 0.5) * kDegrees, west + (x + 0.5) * kDegrees};
        }
    } fine;
    const std::vector<ReferencePoint> corners = {fine.Own(0, 0), fine.Own(1999, 0), fine.Own(0, 1499),
                                                 fine.Own(1999, 1499), fine.Own(1000, 700)};
    const TilePlacement at0 = MeasureTilePlacement(fine, corners, 0, 0);
    EXPECT_GT(at0.chart_pixels, 1);
    EXPECT_LT(at0.drawn_pixels, 0.5);
    const TilePlacement all = MeasureTilePlacement(fine, corners, 0, 19);
    EXPECT_LT(all.drawn_pixels, 0.5);
    EXPECT_LT(all.top_zoom_pixels, 0.5);

    // A conversion that wiggles by 4 pixels every 24 chart pixels: between
    // the grid's nodes the tiles miss it, at the native zoom by pixels.
    class Wiggly : public GridChart {
    public:
        Wiggly() : GridChart(14, 5000.0 * 256, 6000.0 * 256, 1.0, 600, 400, 20000) {}
        void ChartPixel(double lat, double lon, double* x, double* y) const override {
            GridChart::ChartPixel(lat, lon, x, y);
            *x += 4 * std::sin(*x * 2 * M_PI / 24);
        }
    } wiggly;
    std::vector<ReferencePoint> points;
    for (const ReferencePoint& p : {wiggly.At(5, 5), wiggly.At(307, 211), wiggly.At(590, 390)}) {
        ReferencePoint own = p;
        wiggly.ChartPixel(p.lat, p.lon, &own.x, &own.y);
        points.push_back(own);
    }
    const TilePlacement off = MeasureTilePlacement(wiggly, points, 10, 14);
    EXPECT_GT(off.drawn_pixels, 1);
    EXPECT_EQ(off.zoom, 14);
}

}  // namespace
