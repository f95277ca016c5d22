// The server's parts without the plug-in: path and header checks, the tile
// cache and workers, the catalogue over charts that are pictures, the
// drawing adapter against the tile set of orvik tiles, the tile service
// under many threads, and the HTTP transport answering at once and later.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <set>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "export/mbtiles_file.h"
#include "export/tile_set.h"
#include "export/web_mercator.h"
#include "serve/chart_catalogue.h"
#include "serve/entity_tags.h"
#include "serve/http_server.h"
#include "serve/request_headers.h"
#include "serve/request_path.h"
#include "serve/tile_cache.h"
#include "serve/tile_drawing.h"
#include "serve/tile_service.h"
#include "serve/tile_workers.h"

namespace {

using namespace orvik_serve;
using orvik_export::TileFormat;

// A row with status 200 must also give its route. A refused row is held to its status alone, so
// the kPage in those rows is only a filler.
TEST(RequestPath, TableOfPaths) {
    struct Case {
        const char* path;
        int status;
        Route route;
    };
    // 400 is for a path that is badly formed or out of range, 404 for a well-formed one that names
    // nothing served. A zoom z has 2^z columns and rows: zoom 3 ends at 7, so 3/8/0 is refused,
    // and zoom 24 ends at 16777215, which is accepted. Numbers are plain decimal, so 03, +3 and
    // 0x1 fail.
    const Case cases[] = {
        {"/", 200, Route::kPage},
        {"/health", 200, Route::kHealth},
        {"/charts.geojson", 200, Route::kCatalogue},
        {"/tiles/night.json", 200, Route::kTileJson},
        {"/tiles/day/0/0/0.png", 200, Route::kTile},
        {"/tiles/dusk/24/16777215/16777215.webp", 200, Route::kTile},
        {"/assets/leaflet.js", 200, Route::kAsset},
        {"/assets/images/layers.png", 200, Route::kAsset},
        {"/tiles/day/25/0/0.png", 400, Route::kPage},
        {"/tiles/day/3/8/0.png", 400, Route::kPage},
        {"/tiles/day/3/0/8.png", 400, Route::kPage},
        {"/tiles/day/03/0/0.png", 400, Route::kPage},
        {"/tiles/day/+3/0/0.png", 400, Route::kPage},
        {"/tiles/day/1/0x1/0.png", 400, Route::kPage},
        {"/tiles/day/123456789/0/0.png", 400, Route::kPage},
        {"/tiles/day/15/%2e%2e/0.png", 400, Route::kPage},
        {"/tiles/../charts.geojson", 400, Route::kPage},
        {"/tiles/./day.json", 400, Route::kPage},
        {"//health", 400, Route::kPage},
        {"/health/", 400, Route::kPage},
        {"/assets/images/../x", 400, Route::kPage},
        {"health", 400, Route::kPage},
        {"/he alth", 400, Route::kPage},
        {"/tiles/day/1/0/0.png?x", 400, Route::kPage},
        {"/tiles/noon/1/0/0.png", 404, Route::kPage},
        {"/tiles/day/1/0/0.jpg", 404, Route::kPage},
        {"/tiles/day/1/0/0", 404, Route::kPage},
        {"/tiles/noon.json", 404, Route::kPage},
        {"/tiles/.json", 404, Route::kPage},
        {"/etc/passwd", 404, Route::kPage},
        {"/assets/a/b/c", 404, Route::kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PathMatch m = MatchPath(c.path);
        EXPECT_EQ(m.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(static_cast<int>(m.route), static_cast<int>(c.route));
        }
    }
    // The slash in front makes the path one byte longer than kMaxPathBytes, the shortest length
    // that has to give 414.
    EXPECT_EQ(MatchPath("/" + std::string(kMaxPathBytes, 'a')).status, 414);
    // Column and row differ here, so a parser that swapped them would be caught.
    const PathMatch tile = MatchPath("/tiles/night/12/2111/1377.webp");
    EXPECT_EQ(tile.tile.scheme, Scheme::kNight);
    EXPECT_EQ(tile.tile.z, 12);
    EXPECT_EQ(tile.tile.x, 2111);
    EXPECT_EQ(tile.tile.y, 1377);
    EXPECT_EQ(tile.tile.format, TileFormat::kWebp);
    EXPECT_EQ(MatchPath("/assets/images/layers.png").asset, "images/layers.png");
}

TEST(RequestHeaders, TableOfValues) {
    struct Case {
        const char* value;
        bool valid;
        bool names_tag;  // names "\"abc\""
    };
    // An empty value is valid and names nothing, a star names whatever tag is asked about, and a
    // W/ prefix does not stop a tag from matching. A tag without quotes, an unclosed one, a quote
    // or control character inside one, and a comma alone make the whole value invalid.
    const Case if_none_match[] = {
        {"", true, false},
        {"\"abc\"", true, true},
        {"W/\"abc\"", true, true},
        {"\"x\", \"abc\"", true, true},
        {" \"x\" ,W/\"abc\" ", true, true},
        {"*", true, true},
        {"\"abd\"", true, false},
        {"abc", false, false},
        {"\"abc", false, false},
        {"\"a\"bc\"", false, false},
        {"\"a\x01\"", false, false},
        {",", false, false},
    };
    for (const Case& c : if_none_match) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ValidIfNoneMatch(c.value), c.valid);
        // IfNoneMatchNames is asked only about values that passed the check, so its answer for a
        // malformed value is not fixed by this test.
        if (c.valid) {
            EXPECT_EQ(IfNoneMatchNames(c.value, "\"abc\""), c.names_tag);
        }
    }
    // The two quotes bring the value to kMaxHeaderValueBytes + 2. It is well formed otherwise, so
    // its length is the only ground for refusing it.
    EXPECT_FALSE(ValidIfNoneMatch("\"" + std::string(kMaxHeaderValueBytes, 'a') + "\""));
    struct HostCase {
        const char* value;
        bool valid;
    };
    // A port is optional, but a colon has to be followed by one: an empty port and one of six
    // digits both fail. An IPv6 address stands in brackets and may hold only what such an address
    // can.
    const HostCase hosts[] = {
        {"boat.local", true}, {"192.168.1.10:8080", true}, {"[fe80::1]:80", true}, {"[::1]", true},
        {"localhost:", false}, {"a b", false}, {"evil\"<x>", false}, {"x:123456", false}, {":80", false},
        {"[zz::1]", false}, {"", false},
    };
    for (const HostCase& h : hosts) {
        SCOPED_TRACE(h.value);
        EXPECT_EQ(ValidHost(h.value), h.valid);
    }
}

// Makes a tile whose body is the given number of bytes, each 7. make_shared constructs with
// parentheses, so the vector takes a count and a value, not a list of two elements.
std::shared_ptr<const CachedTile> Tile(size_t bytes) {
    return std::make_shared<const CachedTile>(
        CachedTile{std::make_shared<const std::vector<uint8_t>>(bytes, 7), "\"t\"", 1});
}

TEST(TileCache, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    // The cost is measured on a real tile, so the test does not depend on what the cache charges
    // beyond the body. The budget then holds exactly three such entries.
    const size_t entry = TileCache::Cost(*Tile(1000));
    TileCache cache(entry * 3);
    cache.Put(1, Tile(1000));
    cache.Put(2, Tile(1000));
    cache.Put(3, Tile(1000));
    ASSERT_TRUE(cache.Find(1));  // 1 is now the most recent
    // The order from newest to oldest is 1, 3, 2 at this point, so the fourth entry pushes out 2,
    // although 1 was put in first.
    cache.Put(4, Tile(1000));
    EXPECT_TRUE(cache.Find(1));
    EXPECT_FALSE(cache.Find(2));
    EXPECT_TRUE(cache.Find(3));
    EXPECT_TRUE(cache.Find(4));
    EXPECT_EQ(cache.bytes(), entry * 3);
    cache.Put(5, Tile(entry * 4));  // larger than the whole budget: not kept
    EXPECT_FALSE(cache.Find(5));
    EXPECT_LE(cache.bytes(), cache.budget());
    // Besides the replacement, the sum below shows that the oversized tile pushed nothing out: 1
    // and 4 still count in full beside the smaller 3.
    cache.Put(3, Tile(10));  // replaced: the bytes follow
    EXPECT_EQ(cache.bytes(), entry * 2 + TileCache::Cost(*Tile(10)));
    cache.Clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_FALSE(cache.Find(1));
}

TEST(TileCache, KeysTellEveryTileApart) {
    // insert reports false for a key already present, so two addresses sharing a key fail at the
    // second one. The pairs 1/1/0 and 1/0/1 catch a key that mixes up x and y, and the zoom 24
    // corners catch one whose fields are too narrow and run into each other.
    std::set<uint64_t> keys;
    for (int s = 0; s < kSchemes; s++)
        for (TileFormat f : {TileFormat::kPng, TileFormat::kWebp})
            for (const auto& zxy : {std::array<long, 3>{0, 0, 0}, {1, 1, 0}, {1, 0, 1}, {24, 16777215, 16777215},
                                    {24, 16777215, 0}, {24, 0, 16777215}}) {
                TileAddress t{static_cast<Scheme>(s), static_cast<int>(zxy[0]), zxy[1], zxy[2], f};
                EXPECT_TRUE(keys.insert(TileKey(t)).second);
            }
}

TEST(TileWorkers, RefusesBeyondItsQueueAndAnswersWaitingJobsOnStop) {
    TileWorkers workers(1, 2);
    std::mutex m;
    std::condition_variable cv;
    // Both flags are read and written under m only; cv announces a change to either.
    bool release = false, started = false;
    std::atomic<int> ran{0}, cancelled{0};
    // Holds the only worker until release is set, so that later jobs have to queue. A job is
    // called with true to run and with false when it is cancelled, and adding run counts it only
    // in the first case.
    ASSERT_TRUE(workers.Submit([&](bool run) {
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ran += run;
    }));
    {
        std::unique_lock<std::mutex> lock(m);
        // Without this wait the first job might still be in the queue and take one of its two
        // places, and the second of the two submissions below could be refused.
        cv.wait(lock, [&] { return started; });
    }
    auto job = [&](bool run) { (run ? ran : cancelled)++; };
    EXPECT_TRUE(workers.Submit(job));
    EXPECT_TRUE(workers.Submit(job));
    EXPECT_FALSE(workers.Submit(job));  // the queue holds two
    // Stop gets a thread of its own because the worker is blocked until this thread sets release.
    // Called here directly, a Stop that waits for the running job would never return.
    std::thread stopper([&] { workers.Stop(); });
    // Gives Stop time to begin while the worker is still held. Released earlier, the worker could
    // go on to run the two waiting jobs, and the counts would be 3 and 0 instead of 1 and 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    stopper.join();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(cancelled.load(), 2);
    EXPECT_FALSE(workers.Submit(job));
}

// A chart whose pixel grid is the Web Mercator grid of a zoom: pixel (x, y)
// is world pixel (x0 + x * step, y0 + y * step).
class GridChart : public DrawableChart {
public:
    // Places a chart of w by h pixels with its top left corner at world pixel (x0, y0) of the
    // zoom; step is the number of world pixels to one chart pixel. With a step of 0.37, 600
    // columns span 222 world pixels.
    GridChart(int zoom, double x0, double y0, double step, int w, int h, int chart_scale, uint8_t shade)
        : m_zoom(zoom), m_x0(x0), m_y0(y0), m_step(step), m_shade(shade) {
        using namespace orvik_export;
        width = w;
        height = h;
        scale = chart_scale;
        centre_lat = WorldYToLat(y0 + h * step / 2, zoom);
        centre_lon = WorldXToLon(x0 + w * step / 2, zoom);
        pixel_metres = TilePixelMetres(centre_lat, zoom) * step;
        // World y grows southwards, so y0 is the northern edge and y0 + h * step the southern one.
        north = WorldYToLat(y0, zoom);
        south = WorldYToLat(y0 + h * step, zoom);
        west = WorldXToLon(x0, zoom);
        east = WorldXToLon(x0 + w * step, zoom);
        // Counted up here and down in the destructor, so a test can see when the last holder of a
        // chart has let it go.
        live++;
    }
    ~GridChart() override { live--; }
    // Turns the grid round: from a position to fractional chart pixels, with whole numbers at
    // pixel centres. The left edge x0 gives -0.5, and x0 + step / 2, the middle of the first
    // column, gives 0.
    void ChartPixel(double lat, double lon, double* x, double* y) const override {
        *x = (orvik_export::LonToWorldX(lon, m_zoom) - m_x0) / m_step - 0.5;
        *y = (orvik_export::LatToWorldY(lat, m_zoom) - m_y0) / m_step - 0.5;
    }
    // Fills count rows of columns pixels, three bytes each with no padding between rows. Colours
    // depend on the absolute chart pixel and not on where the request begins, so a pixel reads the
    // same however the chart is cut into bands. The byte-for-byte comparison of tiles rests on
    // that.
    bool ReadSchemeRows(Scheme scheme, int left, int first, int columns, int count, uint8_t* rgb) override {
        rows_read += count;
        for (int r = 0; r < count; r++)
            for (int i = 0; i < columns; i++) {
                const int x = left + i;
                uint8_t* p = rgb + (static_cast<size_t>(r) * columns + i) * 3;
                // The cast keeps the low eight bits, so the values wrap round across the chart
                // instead of running out of range.
                p[0] = static_cast<uint8_t>(m_shade + x * 7 + (first + r) * 3);
                p[1] = static_cast<uint8_t>(x ^ (first + r));
                // The third channel is constant over a chart and differs with its scheme and
                // shade, so a tile drawn from the wrong one does not compare equal.
                p[2] = static_cast<uint8_t>(40 * static_cast<int>(scheme) + m_shade);
            }
        return true;
    }
    std::atomic<long> rows_read{0};
    static std::atomic<int> live;

private:
    int m_zoom;
    double m_x0, m_y0, m_step;
    uint8_t m_shade;
};
std::atomic<int> GridChart::live{0};

// Charts near 50 N 5 E: a coarse one and a finer one over part of it.
std::unique_ptr<GridChart> Coarse() { return std::make_unique<GridChart>(14, 8480.0 * 256, 5600.0 * 256, 1.0, 700, 520, 80000, 10); }
// Spans world pixels 190.3 to 412.3 across and 140.7 to 325.7 down, counted from the coarse
// chart's corner, so it lies wholly inside that chart's 700 by 520. The fractional offset and step
// keep its pixels off the tile grid, which forces real resampling.
std::unique_ptr<GridChart> Fine() {
    return std::make_unique<GridChart>(14, 8480.0 * 256 + 190.3, 5600.0 * 256 + 140.7, 0.37, 600, 500, 20000, 90);
}

// Reads the tiles into a map keyed by zoom, column and row counted from the north. If the file
// cannot be opened or queried, the statement stays null, the loop does not run and the map comes
// back empty.
std::map<std::array<int, 3>, std::vector<uint8_t>> ReadMbtiles(const std::string& path) {
    std::map<std::array<int, 3>, std::vector<uint8_t>> out;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int z = sqlite3_column_int(s, 0);
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, 3));
        // MBTiles counts rows from the south, so the row is turned round: at zoom 14, stored row
        // 10783 becomes 16383 - 10783 = 5600. The blob is copied because SQLite's pointer holds
        // only until the next step.
        out[{z, sqlite3_column_int(s, 1), (1 << z) - 1 - sqlite3_column_int(s, 2)}] =
            std::vector<uint8_t>(data, data + sqlite3_column_bytes(s, 3));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// Writes a tile set of two charts, reads it back, then draws the same addresses one by one through
// DrawTile. Both ways must give the same encoded bytes, and an address absent from the file must
// be drawn as empty.
TEST(TileDrawing, EveryTileEqualsTheTileSetOfTheSameCharts) {
    // Zooms 9 to 16: reductions up to level 5, the chart itself, and
    // tiles finer than either chart; WebP (slow to encode) at two zooms.
    struct Run {
        TileFormat format;
        int min_zoom, max_zoom;
    };
    for (const Run& run : {Run{TileFormat::kPng, 9, 16}, Run{TileFormat::kWebp, 14, 14}}) {
        const TileFormat format = run.format;
        const int min_zoom = run.min_zoom, max_zoom = run.max_zoom;
        SCOPED_TRACE(orvik_export::TileFormatName(format));
        auto coarse = Coarse();
        auto fine = Fine();
        const std::string path = "/tmp/orvik-serve-parts-" + std::to_string(getpid()) + ".mbtiles";
        {
            // The file object lives only in this block, so it is gone before the tiles are read
            // back through a second connection.
            orvik_export::MbtilesFile file;
            std::string error;
            ASSERT_TRUE(file.Create(path, &error)) << error;
            orvik_export::TileSetOptions options;
            options.min_zoom = min_zoom;
            options.max_zoom = max_zoom;
            options.format = format;
            orvik_export::TileSetResult result;
            ASSERT_TRUE(orvik_export::WriteTileSet({coarse.get(), fine.get()}, options, file, &result, &error)) << error;
            ASSERT_TRUE(file.Commit(&error));
        }
        const auto expected = ReadMbtiles(path);
        std::remove(path.c_str());
        // Guards against a hollow pass: with an empty map, the loop below would merely expect
        // empty tiles.
        ASSERT_GT(expected.size(), 5u);

        GridChart* charts[2] = {fine.get(), coarse.get()};  // drawing order: the larger scale first
        // Each chart up to its own native zoom, as the tile set tiles it.
        const std::vector<int> top = orvik_export::TopZooms({charts[0], charts[1]}, min_zoom, max_zoom);
        std::vector<TileSource> sources;
        for (int i = 0; i < 2; i++) {
            GridChart* c = charts[i];
            TileSource s;
            s.chart = c;
            s.top_zoom = top[static_cast<size_t>(i)];
            s.id = static_cast<uint64_t>(i) + 1;
            // The pointer is captured by value because c ends with this turn of the loop. The
            // chart itself is owned by coarse or fine, which outlive the sources.
            s.read_rows = [c](int left, int first, int columns, int rows, uint8_t* rgb) {
                return c->ReadSchemeRows(Scheme::kDay, left, first, columns, rows, rgb);
            };
            sources.push_back(s);
        }
        // Room for a few bands only: bands are let go and built again.
        orvik_export::TileDrawer drawer(size_t{64} << 10, size_t{1} << 20);
        int empty = 0;
        for (int z = min_zoom; z <= max_zoom; z++) {
            // The coarse chart's bounds serve for both, since the fine one lies inside them.
            const auto range = orvik_export::TilesCovering(coarse->south, coarse->west, coarse->north, coarse->east, z);
            // Goes one tile beyond the covered range on each side, so that addresses where no
            // chart lies are drawn as well.
            for (int y = range.y_first - 1; y <= range.y_last + 1; y++)
                for (int x = range.x_first - 1; x <= range.x_last + 1; x++) {
                    std::vector<uint8_t> encoded;
                    std::string error;
                    const DrawnTile drawn = DrawTile(drawer, sources, z, x, y, format, &encoded, &error);
                    auto it = expected.find({z, x, y});
                    SCOPED_TRACE(std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y));
                    if (it == expected.end()) {
                        EXPECT_EQ(static_cast<int>(drawn), static_cast<int>(DrawnTile::kEmpty));
                        empty++;
                    } else {
                        ASSERT_EQ(static_cast<int>(drawn), static_cast<int>(DrawnTile::kTile)) << error;
                        // Compared as a bool, so a failure shows the address from the trace and
                        // not the bytes of two images.
                        EXPECT_TRUE(encoded == it->second);
                    }
                }
        }
        // The zoom 14 run alone reaches this: the chart spans 3 by 3 tiles there, and the ring
        // round them has 16.
        EXPECT_GT(empty, 5);
    }
}

// Charts that are files holding "scale west south east north" for the
// catalogue's tests; a full open gives a GridChart.
class FakeOpener : public ChartOpener {
public:
    explicit FakeOpener(std::string folder) : m_folder(std::move(folder)) {}
    // Ignores the folders it is given and looks for four fixed names in its own folder, in
    // alphabetical order. A test adds or removes a chart simply by writing or deleting its file.
    std::vector<std::string> FindCharts(const std::vector<std::string>&) override {
        std::vector<std::string> out;
        for (const char* name : {"a.CAP", "b.CAP", "c.CAP", "d.CAP"})
            if (access((m_folder + "/" + name).c_str(), F_OK) == 0) out.push_back(m_folder + "/" + name);
        return out;
    }
    // Succeeds only if the file starts with five numbers, so a text such as "garbage" stops at the
    // first one and is reported as not a chart.
    bool ReadHeader(const std::string& path, ChartInfo* info, std::string* reason) override {
        headers_read++;
        std::ifstream in(path);
        if (!(in >> info->scale >> info->west >> info->south >> info->east >> info->north)) {
            *reason = path + ": not a chart";
            return false;
        }
        // The last five characters are the file name, as in a.CAP; a longer name would be cut
        // short.
        info->name = path.substr(path.size() - 5);
        info->geometry_json = "null";
        return true;
    }
    // Gives the coarse chart whatever the file says. d.CAP is the exception: its header reads well
    // but it does not open, so it is listed and fails only on use. The attempt is counted before
    // that, so failures show in opened too.
    std::unique_ptr<DrawableChart> OpenFully(const std::string& path, std::string* reason) override {
        opened++;
        if (path.find("d.CAP") != std::string::npos) {
            *reason = "d does not open fully";
            return nullptr;
        }
        return Coarse();
    }
    std::atomic<int> headers_read{0}, opened{0};

private:
    std::string m_folder;
};

struct Folder {
    std::string path = "/tmp/orvik-serve-catalogue-" + std::to_string(getpid());
    Folder() { mkdir(path.c_str(), 0755); }
    // The charts go first because rmdir removes only an empty directory. Removing a name that was
    // not written just fails, without harm.
    ~Folder() {
        for (const char* name : {"a.CAP", "b.CAP", "c.CAP", "d.CAP"}) std::remove((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    void Write(const char* name, const std::string& text) {
        // Written beside and renamed, so that the file is another one.
        const std::string target = path + "/" + name, temporary = target + ".new";
        // The stream is a temporary that ends with this statement, so the text is flushed and the
        // file closed before the rename.
        std::ofstream(temporary) << text;
        std::rename(temporary.c_str(), target.c_str());
    }
};

std::vector<std::string> Names(const CatalogueState& s) {
    std::vector<std::string> out;
    for (const auto& c : s.charts) out.push_back(c->info().name + ":" + std::to_string(c->info().scale));
    return out;
}

// Takes the catalogue through three scans: a first one with a broken file, one with nothing
// changed, and one where a chart is replaced, another removed and the broken file mended.
TEST(ChartCatalogue, SeesChartsAddedReplacedAndRemoved) {
    Folder f;
    FakeOpener opener(f.path);
    std::vector<std::string> reports;
    ChartCatalogue catalogue(opener, {f.path}, 2, [&](const std::string& r) { reports.push_back(r); });
    f.Write("a.CAP", "80000 5.0 50.0 5.5 50.4");
    f.Write("b.CAP", "20000 5.1 50.1 5.2 50.2");
    f.Write("c.CAP", "garbage");
    ChartCatalogue::Changes ch = catalogue.Rescan();
    // The broken c is not counted as added; it shows only in the reports.
    EXPECT_EQ(ch.added, 2);
    EXPECT_EQ(Names(*catalogue.Current()), (std::vector<std::string>{"a.CAP:80000", "b.CAP:20000"}));
    EXPECT_EQ(reports.size(), 1u);  // c, once
    const int headers = opener.headers_read;
    EXPECT_FALSE(catalogue.Rescan().any());
    EXPECT_EQ(opener.headers_read, headers + 0);  // c is not read again while it stays as it is
    EXPECT_EQ(reports.size(), 1u);

    // Holding this state across the next scan is what lets the end of the test check that a scan
    // makes a new state and leaves the old one as it was.
    const auto before = catalogue.Current();
    const int id_b = before->charts[1]->id();
    f.Write("b.CAP", "25000 5.1 50.1 5.2 50.2");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::remove((f.path + "/a.CAP").c_str());
    f.Write("c.CAP", "50000 5.0 50.0 5.1 50.1");
    ch = catalogue.Rescan();
    // The mended c counts as added, since it was not in the catalogue before.
    EXPECT_EQ(ch.added, 1);
    EXPECT_EQ(ch.replaced, 1);
    EXPECT_EQ(ch.removed, 1);
    const auto after = catalogue.Current();
    // The generation rises once for the scan, not once for each of its three changes.
    EXPECT_EQ(after->generation, before->generation + 1);
    EXPECT_EQ(Names(*after), (std::vector<std::string>{"b.CAP:25000", "c.CAP:50000"}));
    // b moves from index 1 to index 0 now that a is gone, so an index does not identify a chart
    // across scans but its id does.
    EXPECT_EQ(after->charts[0]->id(), id_b);  // the same path keeps its id
    EXPECT_NE(CatalogueETag(*before), CatalogueETag(*after));
    // The old state is still whole for whoever holds it.
    EXPECT_EQ(Names(*before), (std::vector<std::string>{"a.CAP:80000", "b.CAP:20000"}));
}

TEST(ChartCatalogue, KeepsAtMostTheGivenNumberOpen) {
    Folder f;
    FakeOpener opener(f.path);
    std::vector<std::string> reports;
    ChartCatalogue catalogue(opener, {f.path}, 2, [&](const std::string& r) { reports.push_back(r); });
    for (const char* name : {"a.CAP", "b.CAP", "c.CAP", "d.CAP"}) f.Write(name, "80000 5.0 50.0 5.5 50.4");
    catalogue.Rescan();
    const auto state = catalogue.Current();
    // d is among the four because listing needs only its header.
    ASSERT_EQ(state->charts.size(), 4u);
    const int live = GridChart::live;
    {
        auto a = catalogue.Open(state->charts[0]);
        auto b = catalogue.Open(state->charts[1]);
        ASSERT_TRUE(a && b);
        // This also makes a the more recently used of the two, which is why opening c next lets b
        // go and not a.
        EXPECT_EQ(catalogue.Open(state->charts[0]), a);  // open already: the same
        auto c = catalogue.Open(state->charts[2]);       // b is the least recently used
        EXPECT_EQ(catalogue.open_count(), 2);
        // The catalogue keeps a and c while this block still holds b, so three charts are alive
        // though only two count as open.
        EXPECT_EQ(GridChart::live, live + 3);  // b lives on while it is held
        b.reset();
        EXPECT_EQ(GridChart::live, live + 2);
        EXPECT_EQ(opener.opened, 3);
        // Opening b again pushes out a, now the least recently used. It stays alive through the
        // local pointer until the block ends, after which b and c make up the two that are left.
        EXPECT_TRUE(catalogue.Open(state->charts[1]));  // opened again
        EXPECT_EQ(opener.opened, 4);
    }
    EXPECT_EQ(GridChart::live, live + 2);
    EXPECT_FALSE(catalogue.Open(state->charts[3]));
    EXPECT_FALSE(catalogue.Open(state->charts[3]));
    // The count was 4 before d was asked for twice, so only the first of those calls reached the
    // opener.
    EXPECT_EQ(opener.opened, 5);  // a chart that failed is not tried for every tile
    EXPECT_EQ(reports, (std::vector<std::string>{"d does not open fully"}));
}

// The header of the coarse chart, as the fake opener reads it.
std::string CoarseHeader() {
    auto c = Coarse();
    // Written in the order ReadHeader takes the fields. to_string keeps six decimals of a degree,
    // about a tenth of a metre, far less than one pixel of this chart.
    return std::to_string(c->scale) + " " + std::to_string(c->west) + " " + std::to_string(c->south) + " " +
           std::to_string(c->east) + " " + std::to_string(c->north);
}

TEST(TileService, ManyThreadsAskingForTheSameAndOtherTiles) {
    Folder f;
    FakeOpener opener(f.path);
    f.Write("a.CAP", CoarseHeader());
    ChartCatalogue catalogue(opener, {f.path}, 4, nullptr);
    catalogue.Rescan();
    TileCache cache(1 << 20);
    // Each asking thread waits for its answer before asking again, so at most 16 requests are open
    // at once and the queue of 512 cannot fill up and refuse one.
    TileWorkers workers(4, 512);
    TileService service(catalogue, cache, workers, TileSettings{9, 16, 60});
    // The tiles of the chart at zoom 14 (its own grid), asked for by 16
    // threads at once, each of them every tile.
    std::vector<TileAddress> tiles;
    // The chart's 700 by 520 pixels start on a tile corner and reach into three columns and three
    // rows, so each of these nine tiles has something to draw.
    for (long x = 8480; x < 8483; x++)
        for (long y = 5600; y < 5603; y++) tiles.push_back(TileAddress{Scheme::kDay, 14, x, y, TileFormat::kPng});
    std::mutex m;
    std::map<uint64_t, std::vector<uint8_t>> bodies;
    std::atomic<int> answers{0}, mismatches{0}, statuses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; t++)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < tiles.size(); i++) {
                // Each thread starts one tile further on. Threads 0 and 9 begin with the same tile
                // while their neighbours begin with others, so shared and separate requests meet
                // at the same time.
                const TileAddress& tile = tiles[(i + t) % tiles.size()];
                std::promise<HttpResponse> done;
                service.Handle(tile, "", [&done](HttpResponse r) { done.set_value(std::move(r)); });
                // The answer may come from a worker's thread; get() holds this thread until it has
                // arrived.
                HttpResponse r = done.get_future().get();
                if (r.status != 200 || !r.body) {
                    statuses++;
                    continue;
                }
                std::lock_guard<std::mutex> lock(m);
                // emplace leaves an existing entry alone, so the first body received for a tile
                // stays as the reference and later ones are compared with it.
                auto [it, fresh] = bodies.emplace(TileKey(tile), *r.body);
                if (!fresh && it->second != *r.body) mismatches++;
                answers++;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(statuses.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(answers.load(), static_cast<int>(16 * tiles.size()));
    // Each tile drawn once: one chart read, its rows once a tile at most.
    EXPECT_EQ(opener.opened, 1);
    // Asked again with its tag: 304, no drawing.
    auto state = catalogue.Current();
    // The tag is worked out here from the tile and the charts that meet it, not taken from an
    // earlier answer, so the service has to arrive at the same one by itself.
    const std::string etag = TileETag(tiles[0], ChartsMeetingTile(*state, 14, tiles[0].x, tiles[0].y));
    std::promise<HttpResponse> again;
    service.Handle(tiles[0], etag, [&again](HttpResponse r) { again.set_value(std::move(r)); });
    EXPECT_EQ(again.get_future().get().status, 304);
    // Outside the zooms served: 404; where no chart lies: 204.
    std::promise<HttpResponse> outside, nowhere;
    // Zoom 8 is one below the lowest zoom given to the service. The next request is within the
    // zooms, but tile 0/0 lies at the north-west corner of the map, far from the chart.
    service.Handle(TileAddress{Scheme::kDay, 8, 0, 0, TileFormat::kPng}, "", [&](HttpResponse r) { outside.set_value(std::move(r)); });
    service.Handle(TileAddress{Scheme::kDay, 14, 0, 0, TileFormat::kPng}, "", [&](HttpResponse r) { nowhere.set_value(std::move(r)); });
    EXPECT_EQ(outside.get_future().get().status, 404);
    EXPECT_EQ(nowhere.get_future().get().status, 204);
    // The service is declared after the workers and so is destroyed before them; stopping here
    // ends their jobs while it still exists.
    workers.Stop();
}

}  // namespace

namespace {

// One HTTP/1.1 request on a kept connection; the status and body.
bool Exchange(int fd, const std::string& path, int* status, std::string* body) {
    // HTTP/1.1 requires the Host line and keeps the connection open unless told otherwise, so the
    // caller can send its next request on the same socket.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: test\r\n\r\n";
    // With MSG_NOSIGNAL a closed connection makes send fail here instead of ending the test
    // program with SIGPIPE. A partial send counts as a failure too.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    std::string in;
    char buffer[4096];
    size_t header_end = std::string::npos;
    size_t length = 0;
    for (;;) {
        // Checked before each read, because a read after the last byte of the answer would block
        // on a kept connection. With the header ending at 100 and a length of 20, the answer is
        // complete at 124 bytes, the 4 being the blank line's.
        if (header_end != std::string::npos && in.size() >= header_end + 4 + length) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in.append(buffer, static_cast<size_t>(n));
        // The whole text is searched after each read, since the four bytes that end the header may
        // be split between two reads.
        if (header_end == std::string::npos && (header_end = in.find("\r\n\r\n")) != std::string::npos) {
            const size_t at = in.find("Content-Length: ");
            // Sixteen is the length of "Content-Length: ". If the name is missing, find gives
            // npos, which is not below header_end, and the body is taken as empty.
            length = at < header_end ? std::stoul(in.substr(at + 16)) : 0;
        }
    }
    *status = std::stoi(in.substr(9, 3));
    *body = in.substr(header_end + 4, length);
    return true;
}

TEST(HttpTransport, RepliesAtOnceAndLaterFromOtherThreadsOnKeptConnections) {
    // Answers to /later come from a thread of their own after a while, as
    // tiles come from the workers.
    std::mutex m;
    std::vector<std::thread> repliers;
    HttpHandler handler = [&](const HttpRequest& request, HttpReply reply) {
        HttpResponse r;
        r.content_type = "text/plain";
        // The answer repeats the path, and each client request has a path of its own, so an answer
        // sent to the wrong request or connection shows as a wrong body.
        const std::string text = "answer to " + request.path;
        r.body = std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end());
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        if (request.path.rfind("/later", 0) != 0) {
            reply(std::move(r));
            return;
        }
        std::lock_guard<std::mutex> lock(m);
        // The thread keeps its own copies of reply and r because the handler returns before they
        // are used. mutable is needed to move r out of its copy.
        repliers.emplace_back([reply, r]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            reply(std::move(r));
        });
    };
    std::string error;
    // Port 0 lets the system choose a free port, which the clients then get from port().
    std::unique_ptr<HttpServer> server(orvik_http_server_start("127.0.0.1", 0, HttpLimits{}, handler, &error));
    ASSERT_TRUE(server) << error;
    std::atomic<int> good{0}, bad{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; t++)
        clients.emplace_back([&, t] {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(server->port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                bad++;
                close(fd);
                return;
            }
            for (int i = 0; i < 40; i++) {
                const std::string path = (i % 2 ? "/later/" : "/now/") + std::to_string(t) + "/" + std::to_string(i);
                int status = 0;
                std::string body;
                // A failed exchange does not end the loop, so each of the 40 requests of a
                // connected client is counted as good or bad.
                if (Exchange(fd, path, &status, &body) && status == 200 && body == "answer to " + path) good++;
                else bad++;
            }
            close(fd);
        });
    // Clients are joined first: once they have their answers, no request is left that could add to
    // repliers while it is walked.
    for (auto& c : clients) c.join();
    {
        std::lock_guard<std::mutex> lock(m);
        // Joining with m held cannot deadlock, because the replying threads do not take it.
        for (auto& r : repliers) r.join();
    }
    // Stopped only after the replying threads have ended, so none of them calls reply on a server
    // that has stopped.
    server->Stop();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(good.load(), 8 * 40);
}

}  // namespace
