#include "export/tile_set.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>

#include <sys/mman.h>

#include "export/coverage_index.h"
#include "export/mbtiles_file.h"
#include "export/raster_pyramid.h"
#include "export/reduction_cache.h"
#include "toolkit/geodesy.h"
#include "toolkit/ui_text.h"
#include "toolkit/worker_threads.h"

namespace orvik_export {

namespace {

// The deepest reduction kept; coarser zooms sample it.
constexpr int kMaxPyramidLevel = 8;
constexpr double kInverseBlock[kMaxPyramidLevel + 1] = {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.00390625};

void ForEach(WorkerThreads* threads, int count, const std::function<void(int)>& work) {
    if (threads) {
        threads->ForEach(count, work);
        return;
    }
    for (int i = 0; i < count; i++) work(i);
}

// A chart pixel coordinate as an int, whatever the double: positions far
// outside the raster stay far outside, without overflow.
int PixelIndex(double v) {
    const double f = std::floor(v);
    if (!(f > -1e9)) return -1000000000;
    if (f > 1e9) return 1000000000;
    return static_cast<int>(f);
}

const uint8_t* Sample(const ChartLevel& l, double x, double y) {
    const TileChart& c = *l.chart;
    // Chart pixel i spans [i - 0.5, i + 0.5).
    if (!(x >= -0.5 && y >= -0.5 && x < c.width - 0.5 && y < c.height - 0.5)) return nullptr;
    if (l.level == 0) {
        if (l.window_rows <= 0 || l.window_columns <= 0) return nullptr;
        const int ix = std::clamp(PixelIndex(x + 0.5), l.window_x, l.window_x + l.window_columns - 1);
        const int iy = std::clamp(PixelIndex(y + 0.5), l.window_first, l.window_first + l.window_rows - 1);
        if (l.unreadable_rows && l.unreadable_rows[iy]) return nullptr;
        if (l.window_unreadable && l.window_unreadable[iy - l.window_first]) return nullptr;
        return l.window +
               (static_cast<size_t>(iy - l.window_first) * l.window_columns + static_cast<size_t>(ix - l.window_x)) * 3;
    }
    // Times 2^-level: exactly the division by the block's side, without a
    // division (or a call to ldexp) for every tile pixel.
    const double inverse = kInverseBlock[std::clamp(l.level, 0, kMaxPyramidLevel)];
    if (l.pyramid) {
        const int ix = std::min(PixelIndex((x + 0.5) * inverse), l.pyramid->LevelWidth(l.level) - 1);
        const int iy = std::min(PixelIndex((y + 0.5) * inverse), l.pyramid->LevelHeight(l.level) - 1);
        return l.pyramid->Pixel(l.level, ix, iy);
    }
    if (l.band_count <= 0) return nullptr;
    const int n = 1 << l.level;
    const int ix = std::min(PixelIndex((x + 0.5) * inverse), (c.width + n - 1) / n - 1);
    const int iy = std::min(PixelIndex((y + 0.5) * inverse), (c.height + n - 1) / n - 1);
    const int b = iy / (kReductionSetRows >> l.level) - l.first_band;
    if (b < 0 || b >= l.band_count) return nullptr;
    return l.bands[b]->Pixel(ix, iy);
}

struct Interval {
    int first, last;
};

// The tile columns of each chart at a zoom, as intervals (a chart across
// 180 degrees has two), and its rows.
struct ChartTiles {
    std::vector<Interval> columns;
    int y_first = 0, y_last = -1;
};

ChartTiles TilesOf(const TileChart& c, int zoom) {
    const double west = orvik_geodesy::WrapLongitude(c.west), east = orvik_geodesy::WrapLongitude(c.east);
    const TileRange r = TilesCovering(std::max(c.south, -kWebMercatorMaxLat), west,
                                      std::min(c.north, kWebMercatorMaxLat), east, zoom);
    ChartTiles t;
    t.y_first = r.y_first;
    t.y_last = r.y_last;
    if (c.east - c.west >= 360) t.columns.push_back({0, (1 << zoom) - 1});
    else if (r.x_first <= r.x_last) t.columns.push_back({r.x_first, r.x_last});
    else {
        t.columns.push_back({r.x_first, (1 << zoom) - 1});
        t.columns.push_back({0, r.x_last});
    }
    return t;
}

// The tile columns of row y that meet some chart's box, as intervals in
// order, overlapping ones joined.
std::vector<Interval> IntervalsInRow(const std::vector<ChartTiles>& tiles, int y) {
    std::vector<Interval> all;
    for (const ChartTiles& t : tiles)
        if (y >= t.y_first && y <= t.y_last) all.insert(all.end(), t.columns.begin(), t.columns.end());
    std::sort(all.begin(), all.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<Interval> joined;
    for (const Interval& i : all) {
        if (!joined.empty() && i.first <= joined.back().last + 1) joined.back().last = std::max(joined.back().last, i.last);
        else joined.push_back(i);
    }
    return joined;
}

std::vector<int> ColumnsInRow(const std::vector<ChartTiles>& tiles, int y) {
    std::vector<int> columns;
    for (const ChartTiles& t : tiles) {
        if (y < t.y_first || y > t.y_last) continue;
        for (const Interval& i : t.columns)
            for (int x = i.first; x <= i.last; x++) columns.push_back(x);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// Every chart's tiles at a zoom, and the rows any of them has.
struct ZoomTiles {
    std::vector<ChartTiles> charts;
    int y_first = 0, y_last = -1;
};

// Where a chart's tiles are at a zoom, for the charts tiled there.
bool Tiled(const std::vector<int>& top, size_t n, int zoom) { return top[n] >= zoom; }

ZoomTiles TilesAtZoom(const std::vector<TileChart*>& charts, const std::vector<int>& top, int zoom) {
    ZoomTiles z;
    z.y_first = 1 << zoom;
    for (size_t n = 0; n < charts.size(); n++) {
        z.charts.push_back(Tiled(top, n, zoom) ? TilesOf(*charts[n], zoom) : ChartTiles{});
        if (!Tiled(top, n, zoom)) continue;
        z.y_first = std::min(z.y_first, z.charts.back().y_first);
        z.y_last = std::max(z.y_last, z.charts.back().y_last);
    }
    return z;
}

bool InColumns(const ChartTiles& t, int x) {
    for (const Interval& i : t.columns)
        if (x >= i.first && x <= i.last) return true;
    return false;
}

// One chart through the run: its coverage index, the lock that keeps its
// reads to one thread at a time, and which of its rows could not be read.
struct ChartState {
    TileChart* chart = nullptr;
    std::unique_ptr<CoverageIndex> coverage;
    std::mutex reading;
    std::vector<uint8_t> unreadable;  // one a chart row, under `reading`

    void Read(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* flags) {
        std::lock_guard<std::mutex> lock(reading);
        chart->ReadRect(x, y, columns, rows, rgb, flags);
        for (int r = 0; r < rows; r++)
            if (flags[r]) unreadable[static_cast<size_t>(y + r)] = 1;
    }
};

// A tile of a batch: where it is, the charts whose tiles it is among
// (indices in drawing order) and their grids.
struct BatchTile {
    int row = 0, column = 0;
    std::vector<size_t> charts;
    std::vector<TileGrid> grids;
    std::vector<ChartLevel> layers;
    std::vector<std::vector<const ReductionBand*>> bands;
    std::vector<uint8_t> encoded;
    std::string error;
    char written = 0;  // 0 empty, 1 written, 2 failed
};

// The inserts on a thread of their own, a batch at a time, in the order
// given; at most kWriterBatches wait.
class TileWriter {
public:
    struct Tile {
        int z, x, y;
        std::vector<uint8_t> data;
    };
    explicit TileWriter(MbtilesFile& file) : m_file(file), m_thread([this] { Loop(); }) {}
    ~TileWriter() { Finish(nullptr); }

    // False once an insert has failed (the error then from Finish).
    bool Add(std::vector<Tile> batch) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < kWriterBatches || m_failed; });
        if (m_failed) return false;
        m_queue.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }
    bool Finish(std::string* error) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_ready.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
        if (m_failed && error) *error = m_error;
        return !m_failed;
    }

private:
    void Loop() {
        for (;;) {
            std::vector<Tile> batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty()) return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_room.notify_one();
            }
            for (const Tile& t : batch) {
                std::string error;
                if (!m_file.AddTile(t.z, t.x, t.y, t.data, &error)) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_failed = true;
                    m_error = error;
                    m_queue.clear();
                    m_room.notify_all();
                    return;
                }
            }
        }
    }

    MbtilesFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<std::vector<Tile>> m_queue;
    bool m_done = false, m_failed = false;
    std::string m_error;
    std::thread m_thread;
};

}  // namespace

void DefaultZooms(const std::vector<TileChart*>& charts, int* min_zoom, int* max_zoom) {
    int finest = 0;
    for (const TileChart* c : charts) finest = std::max(finest, FinestZoomFor(c->centre_lat, c->pixel_metres));
    *max_zoom = finest;
    *min_zoom = std::max(0, finest - kDefaultZoomLevels);
}

int ReductionLevel(const TileChart& chart, int zoom) {
    const double factor = TilePixelMetres(chart.centre_lat, zoom) / chart.pixel_metres;
    if (!(factor > 1)) return 0;
    return std::clamp(static_cast<int>(std::lround(std::log2(factor))), 0, kMaxPyramidLevel);
}

void ComputeTileGrid(const TileChart& chart, int zoom, int tx, int ty, TileGrid* grid) {
    double min_x = 1e300, max_x = -1e300;
    grid->min_y = 1e300;
    grid->max_y = -1e300;
    for (int j = 0; j < kGridNodes; j++) {
        const double lat = WorldYToLat(static_cast<double>(ty) * kTileSize + j * kGridStep, zoom);
        for (int i = 0; i < kGridNodes; i++) {
            const double lon = WorldXToLon(static_cast<double>(tx) * kTileSize + i * kGridStep, zoom);
            double x = NAN, y = NAN;
            chart.ChartPixel(lat, lon, &x, &y);
            const int k = j * kGridNodes + i;
            grid->x[k] = x;
            grid->y[k] = y;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            grid->min_y = std::min(grid->min_y, y);
            grid->max_y = std::max(grid->max_y, y);
        }
    }
    // A margin for the curvature between nodes.
    grid->touches = std::isfinite(min_x) && std::isfinite(max_x) && std::isfinite(grid->min_y) &&
                    std::isfinite(grid->max_y) && max_x >= -2 && min_x < chart.width + 1 && grid->max_y >= -2 &&
                    grid->min_y < chart.height + 1;
}

bool TileWindow(const TileChart& chart, const TileGrid& g, int* x, int* y, int* columns, int* rows) {
    if (!g.touches) return false;
    double min_x = HUGE_VAL, max_x = -HUGE_VAL;
    for (int k = 0; k < kGridNodes * kGridNodes; k++) {
        min_x = std::min(min_x, g.x[k]);
        max_x = std::max(max_x, g.x[k]);
    }
    const int x0 = std::max(0, PixelIndex(min_x + 0.5) - 2), x1 = std::min(chart.width - 1, PixelIndex(max_x + 0.5) + 2);
    const int y0 = std::max(0, PixelIndex(g.min_y + 0.5) - 2), y1 = std::min(chart.height - 1, PixelIndex(g.max_y + 0.5) + 2);
    if (x1 < x0 || y1 < y0) return false;
    *x = x0;
    *y = y0;
    *columns = x1 - x0 + 1;
    *rows = y1 - y0 + 1;
    return true;
}

bool RenderTile(const std::vector<ChartLevel>& layers, const std::vector<const TileGrid*>& grids, uint8_t* rgba) {
    std::fill(rgba, rgba + kTileSize * kTileSize * 4, 0);
    bool any = false;
    for (size_t n = 0; n < layers.size(); n++) {
        const TileGrid& g = *grids[n];
        if (!g.touches) continue;
        const ChartLevel& layer = layers[n];
        // A tile that no coverage edge meets lies inside or outside whole.
        bool clip = false;
        if (layer.coverage) {
            double min_x = HUGE_VAL, max_x = -HUGE_VAL;
            for (int k = 0; k < kGridNodes * kGridNodes; k++) {
                min_x = std::min(min_x, g.x[k]);
                max_x = std::max(max_x, g.x[k]);
            }
            const CoverageIndex::Box box = layer.coverage->Classify(min_x, g.min_y, max_x, g.max_y);
            if (box == CoverageIndex::Box::kOutside) continue;
            clip = box == CoverageIndex::Box::kMixed;
        }
        for (int py = 0; py < kTileSize; py++) {
            for (int px = 0; px < kTileSize; px++) {
                uint8_t* out = rgba + (static_cast<size_t>(py) * kTileSize + px) * 4;
                if (out[3]) continue;
                double x = 0, y = 0;
                InterpolateTileGrid(g, px + 0.5, py + 0.5, &x, &y);
                if (clip && !layer.coverage->Contains(x, y)) continue;
                const uint8_t* colour = Sample(layer, x, y);
                if (!colour) continue;
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
                out[3] = 255;
                any = true;
            }
        }
    }
    return any;
}

TilePlacement MeasureTilePlacement(const TileChart& t, const std::vector<ReferencePoint>& points, int min_zoom,
                                   int top_zoom) {
    TilePlacement p;
    for (int z = top_zoom; z >= min_zoom; z--) {
        const double drawn = std::max(1.0, TilePixelMetres(t.centre_lat, z) / t.pixel_metres);
        for (const ReferencePoint& r : points) {
            // No tile shows a place beyond the square world's edge: nothing
            // to check there.
            if (!std::isfinite(r.lat) || !std::isfinite(r.lon) || std::fabs(r.lat) > kWebMercatorMaxLat) continue;
            const double lon = orvik_geodesy::WrapLongitude(r.lon);
            const double wx = LonToWorldX(lon, z), wy = LatToWorldY(r.lat, z);
            // World pixels at zoom 24 pass 2^31: tile origins in double.
            const int last = (1 << z) - 1;
            const int tx = std::clamp(static_cast<int>(std::floor(wx / kTileSize)), 0, last);
            const int ty = std::clamp(static_cast<int>(std::floor(wy / kTileSize)), 0, last);
            TileGrid grid;
            ComputeTileGrid(t, z, tx, ty, &grid);
            double x = 0, y = 0;
            InterpolateTileGrid(grid, wx - static_cast<double>(tx) * kTileSize, wy - static_cast<double>(ty) * kTileSize,
                                &x, &y);
            const double off = std::hypot(x - r.x, y - r.y);
            if (z == top_zoom) p.top_zoom_pixels = std::max(p.top_zoom_pixels, off);
            if (off / drawn > p.drawn_pixels) {
                p.drawn_pixels = off / drawn;
                p.chart_pixels = off;
                p.zoom = z;
            }
        }
    }
    return p;
}

int FirstZoomWithoutReduction(const TileChart& chart) {
    for (int z = 0; z < 24; z++)
        if (ReductionLevel(chart, z) == 0) return z;
    return 24;
}

std::vector<int> TopZooms(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom) {
    std::vector<int> native(charts.size()), top(charts.size());
    int finest = 0;
    for (size_t n = 0; n < charts.size(); n++) {
        native[n] = FinestZoomFor(charts[n]->centre_lat, charts[n]->pixel_metres);
        finest = std::max(finest, native[n]);
    }
    for (size_t n = 0; n < charts.size(); n++) top[n] = TopZoom(native[n], finest, min_zoom, max_zoom);
    return top;
}

int TopZoom(int native, int finest, int min_zoom, int max_zoom) {
    if (native >= finest) return max_zoom;
    return std::max(min_zoom, std::min(native, max_zoom));
}

bool TileMeetsChart(const TileChart& chart, int z, int x, int y) {
    const ChartTiles t = TilesOf(chart, z);
    return y >= t.y_first && y <= t.y_last && InColumns(t, x);
}

bool BandsForGrid(const TileChart& c, int level, const TileGrid& g, int* first, int* count) {
    if (!g.touches || level <= 0) return false;
    const int n = 1 << level;
    const int level_height = (c.height + n - 1) / n;
    // Interpolated positions keep within their cell's nodes.
    const int iy0 = std::max(0, PixelIndex((g.min_y + 0.5) / n)), iy1 = std::min(level_height - 1, PixelIndex((g.max_y + 0.5) / n));
    if (iy1 < iy0) return false;
    *first = iy0 / (kReductionSetRows >> level);
    *count = iy1 / (kReductionSetRows >> level) - *first + 1;
    return true;
}

std::vector<size_t> KeepChartsInPlace(const std::vector<TileChart*>& charts, bool zooms_given, int* min_zoom,
                                      int* max_zoom, const std::function<bool(size_t, int, int)>& placed) {
    std::vector<size_t> kept(charts.size());
    for (size_t n = 0; n < kept.size(); n++) kept[n] = n;
    for (bool dropped = false;; dropped = true) {
        std::vector<TileChart*> set;
        for (size_t n : kept) set.push_back(charts[n]);
        if (dropped && !zooms_given) DefaultZooms(set, min_zoom, max_zoom);
        const std::vector<int> top = TopZooms(set, *min_zoom, *max_zoom);
        std::vector<size_t> still;
        for (size_t k = 0; k < kept.size(); k++)
            if (placed(kept[k], *min_zoom, top[k])) still.push_back(kept[k]);
        if (still.size() == kept.size() || still.empty()) return still;
        kept = std::move(still);
    }
}

MemoryShares SharesOf(size_t memory_bytes) {
    MemoryShares s;
    s.reductions = memory_bytes / 2;
    s.batch_windows = std::min(kBatchWindowBytes, memory_bytes / 8);
    s.band_read = std::min(kTileBandBytes, memory_bytes / 16);
    // A tile a MiB of the bound: 256 from 256 MiB on, 48 under 48 MiB.
    s.batch_tiles = static_cast<int>(std::clamp<size_t>(memory_bytes >> 20, 16, kBatchTiles));
    return s;
}

long CountTiles(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom) {
    const std::vector<int> top = TopZooms(charts, min_zoom, max_zoom);
    long total = 0;
    for (int z = min_zoom; z <= max_zoom; z++) {
        const ZoomTiles tiles = TilesAtZoom(charts, top, z);
        for (int y = tiles.y_first; y <= tiles.y_last; y++)
            for (const Interval& i : IntervalsInRow(tiles.charts, y)) total += i.last - i.first + 1;
    }
    return total;
}

namespace {

// A window's pixels, mapped for it alone and unmapped with it. From the
// heap, the windows of batches of changing sizes stay resident once freed
// (in the heap of whichever worker thread read them, or between newer and
// larger ones): hundreds of megabytes on many threads.
class MappedBytes {
public:
    explicit MappedBytes(size_t bytes) : m_bytes(std::max<size_t>(1, bytes)) {
        void* p = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_data = static_cast<uint8_t*>(p);
    }
    ~MappedBytes() { munmap(m_data, m_bytes); }
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    uint8_t* data() { return m_data; }

private:
    size_t m_bytes;
    uint8_t* m_data = nullptr;
};

// The chart pixels a batch reads of one chart: the union of its tiles'
// windows.
struct Window {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
    size_t Bytes() const {
        return empty() ? 0 : static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1) * 3;
    }
};

// What the batches of one zoom share.
struct ZoomWork {
    int z = 0;
    ZoomTiles tiles;
    std::vector<int> levels, deepest;  // a chart each: its level here, its deepest
    std::vector<size_t> tiled;         // the charts tiled at this zoom
};

// A batch of tiles of one zoom, from its plan to its inserts.
struct Batch {
    std::shared_ptr<const ZoomWork> zoom;
    std::vector<BatchTile> tiles;
    std::vector<Window> windows_of;  // a chart each
    std::vector<std::unique_ptr<MappedBytes>> windows;
    std::vector<std::vector<uint8_t>> window_flags;
    // The sets of reductions the batch needs, each once, a chart's together.
    std::vector<std::pair<size_t, int>> wanted;  // chart, set
    std::vector<std::shared_ptr<const ReductionSet>> got;
    // What a chart reads for the batch: its window, and its sets [first, end)
    // of wanted. One task a chart: a chart is read by one thread at a time.
    struct Load {
        size_t chart;
        size_t first, end;
    };
    std::vector<Load> loads;
};

// The tiles still to draw, zoom by zoom from the highest down, row by row:
// batches of up to batch_tiles of one zoom, across its rows (fewer batches,
// so fewer waits for a batch's slowest tile).
class BatchCursor {
public:
    BatchCursor(const std::vector<TileChart*>& charts, const std::vector<int>& top, const TileSetOptions& options,
                int batch_tiles)
        : m_charts(charts), m_top(top), m_options(options), m_batch_tiles(static_cast<size_t>(batch_tiles)),
          m_z(options.max_zoom + 1) {}

    // The next tiles (row, column) to plan, at most batch_tiles of one
    // zoom; false when every zoom is done. `skipped` counts the tiles the
    // filter rejected meanwhile.
    bool Next(std::shared_ptr<const ZoomWork>* zoom, std::vector<std::pair<int, int>>* tiles, long* skipped) {
        *skipped = 0;
        while (m_pending.size() < m_batch_tiles) {
            if (m_zoom && m_ty < m_zoom->tiles.y_last) {
                TakeRow(skipped);
                continue;
            }
            if (!m_pending.empty()) break;
            if (!NextZoom()) return false;
        }
        *zoom = m_zoom;
        const size_t count = std::min(m_pending.size(), m_batch_tiles);
        tiles->assign(m_pending.begin(), m_pending.begin() + static_cast<long>(count));
        return true;
    }
    // The first `used` tiles of the last Next went into a batch.
    void Used(size_t used) { m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(used)); }

private:
    bool NextZoom() {
        if (--m_z < m_options.min_zoom) return false;
        auto work = std::make_shared<ZoomWork>();
        work->z = m_z;
        work->tiles = TilesAtZoom(m_charts, m_top, m_z);
        // A set of reductions holds every level a chart needs from the
        // lowest zoom on, made from one read of its rows.
        for (size_t n = 0; n < m_charts.size(); n++) {
            work->levels.push_back(ReductionLevel(*m_charts[n], m_z));
            work->deepest.push_back(ReductionLevel(*m_charts[n], m_options.min_zoom));
            if (Tiled(m_top, n, m_z)) work->tiled.push_back(n);
        }
        m_zoom = std::move(work);
        m_ty = m_zoom->tiles.y_first - 1;
        return true;
    }
    void TakeRow(long* skipped) {
        m_ty++;
        std::vector<int> columns = ColumnsInRow(m_zoom->tiles.charts, m_ty);
        for (int x : columns) {
            if (m_options.tile_filter && !m_options.tile_filter(m_z, x, m_ty)) ++*skipped;
            else m_pending.emplace_back(m_ty, x);
        }
    }

    const std::vector<TileChart*>& m_charts;
    const std::vector<int>& m_top;
    const TileSetOptions& m_options;
    size_t m_batch_tiles;
    int m_z;
    std::shared_ptr<const ZoomWork> m_zoom;
    int m_ty = 0;  // the last row taken
    std::deque<std::pair<int, int>> m_pending;
};

// Plans a batch from the cursor's tiles: the charts that meet each tile and
// their grids (worker threads), one window a chart where it samples the
// chart itself, cut where the windows would pass window_bytes, and the sets
// of reductions. Returns the tiles taken, 0 with *error on a chart that
// cannot be drawn as tiles.
size_t PlanBatch(const std::vector<TileChart*>& charts, std::shared_ptr<const ZoomWork> zoom,
                 const std::vector<std::pair<int, int>>& tiles, size_t window_bytes, WorkerThreads* threads, Batch* batch,
                 std::string* error) {
    const size_t nc = charts.size();
    const ZoomWork& w = *zoom;
    batch->zoom = std::move(zoom);
    batch->tiles.assign(tiles.size(), BatchTile{});
    ForEach(threads, static_cast<int>(tiles.size()), [&](int i) {
        BatchTile& t = batch->tiles[static_cast<size_t>(i)];
        t.row = tiles[static_cast<size_t>(i)].first;
        t.column = tiles[static_cast<size_t>(i)].second;
        for (size_t n : w.tiled) {
            const ChartTiles& c = w.tiles.charts[n];
            if (t.row >= c.y_first && t.row <= c.y_last && InColumns(c, t.column)) t.charts.push_back(n);
        }
        t.grids.resize(t.charts.size());
        for (size_t k = 0; k < t.charts.size(); k++)
            ComputeTileGrid(*charts[t.charts[k]], w.z, t.column, t.row, &t.grids[k]);
    });
    // One window of chart pixels a chart for the batch, so that each chart
    // line is decoded once a batch.
    std::vector<Window>& union_of = batch->windows_of;
    union_of.assign(nc, Window{});
    // The sets of reductions, each once, count with the windows: a batch
    // across rows holds every set its tiles draw from.
    std::set<std::pair<size_t, int>> wanted;
    size_t used = 0, bytes = 0;
    for (; used < batch->tiles.size(); used++) {
        const BatchTile& t = batch->tiles[used];
        std::vector<std::pair<size_t, Window>> grown;
        std::vector<std::pair<size_t, int>> sets;
        size_t added = 0;
        for (size_t k = 0; k < t.charts.size(); k++) {
            const size_t n = t.charts[k];
            int first = 0, bands = 0;
            if (BandsForGrid(*charts[n], w.levels[n], t.grids[k], &first, &bands)) {
                for (int b = first; b < first + bands; b++) {
                    if (wanted.count({n, b}) || std::find(sets.begin(), sets.end(), std::make_pair(n, b)) != sets.end())
                        continue;
                    sets.emplace_back(n, b);
                    added += FullReductionSetBytes(charts[n]->width, w.deepest[n]);
                }
            }
            int x = 0, y = 0, cw = 0, ch = 0;
            if (w.levels[n] != 0 || !TileWindow(*charts[n], t.grids[k], &x, &y, &cw, &ch)) continue;
            if (static_cast<size_t>(cw) * static_cast<size_t>(ch) * 3 > kTileWindowBytes) {
                *error = charts[n]->name + ": " +
                         UiFormat("a tile of zoom {} spans {} x {} chart pixels: the chart's "
                                  "georeference cannot be drawn as tiles",
                                  w.z, cw, ch);
                return 0;
            }
            Window g = union_of[n];
            const size_t before = g.Bytes();
            if (g.empty()) g = {x, y, x + cw - 1, y + ch - 1};
            else g = {std::min(g.x0, x), std::min(g.y0, y), std::max(g.x1, x + cw - 1), std::max(g.y1, y + ch - 1)};
            added += g.Bytes() - before;
            grown.emplace_back(n, g);
        }
        if (used > 0 && bytes + added > window_bytes) break;
        for (const auto& [n, g] : grown) union_of[n] = g;
        wanted.insert(sets.begin(), sets.end());
        bytes += added;
    }
    batch->tiles.resize(used);
    batch->wanted.assign(wanted.begin(), wanted.end());
    batch->got.assign(batch->wanted.size(), nullptr);
    batch->windows.resize(nc);
    batch->window_flags.assign(nc, {});
    for (size_t n = 0; n < nc; n++)
        if (!union_of[n].empty()) batch->windows[n] = std::make_unique<MappedBytes>(union_of[n].Bytes());
    batch->loads.clear();
    size_t i = 0;
    for (size_t n = 0; n < nc; n++) {
        const size_t first = i;
        while (i < batch->wanted.size() && batch->wanted[i].first == n) i++;
        if (first != i || !union_of[n].empty()) batch->loads.push_back({n, first, i});
    }
    return used;
}

// Points each tile's layers at the batch's windows and sets.
void LinkLayers(const std::vector<TileChart*>& charts, const std::vector<ChartState>& states, Batch* batch) {
    const ZoomWork& w = *batch->zoom;
    for (BatchTile& t : batch->tiles) {
        t.layers.resize(t.charts.size());
        t.bands.resize(t.charts.size());
        for (size_t k = 0; k < t.charts.size(); k++) {
            const size_t n = t.charts[k];
            ChartLevel& l = t.layers[k];
            l.chart = charts[n];
            l.level = w.levels[n];
            l.coverage = states[n].coverage.get();
            if (l.level > 0) {
                int first = 0, bands = 0;
                if (!BandsForGrid(*charts[n], l.level, t.grids[k], &first, &bands)) continue;
                for (int b = first; b < first + bands; b++) {
                    const auto it = std::lower_bound(batch->wanted.begin(), batch->wanted.end(), std::make_pair(n, b));
                    const ReductionSet& set = *batch->got[static_cast<size_t>(it - batch->wanted.begin())];
                    t.bands[k].push_back(&set.levels[static_cast<size_t>(l.level)]);
                }
                l.bands = t.bands[k].data();
                l.first_band = first;
                l.band_count = bands;
                continue;
            }
            const Window& g = batch->windows_of[n];
            if (g.empty()) continue;
            l.window = batch->windows[n]->data();
            l.window_unreadable = batch->window_flags[n].data();
            l.window_x = g.x0;
            l.window_columns = g.x1 - g.x0 + 1;
            l.window_first = g.y0;
            l.window_rows = g.y1 - g.y0 + 1;
        }
    }
}

}  // namespace

bool WriteTileSet(const std::vector<TileChart*>& input, const TileSetOptions& options, MbtilesFile& file,
                  TileSetResult* result, std::string* error) {
    *result = TileSetResult{};
    std::vector<TileChart*> charts = input;
    // Smaller scale numbers (larger scales) first: they win where charts meet.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const TileChart* a, const TileChart* b) { return a->scale < b->scale; });
    const size_t nc = charts.size();
    const MemoryShares shares = SharesOf(options.memory_bytes);
    const std::vector<int> top = TopZooms(charts, options.min_zoom, options.max_zoom);

    std::vector<ChartState> states(nc);
    for (size_t n = 0; n < nc; n++) {
        ChartState& s = states[n];
        s.chart = charts[n];
        s.unreadable.assign(static_cast<size_t>(std::max(0, s.chart->height)), 0);
        if (!s.chart->coverage.empty()) s.coverage = std::make_unique<CoverageIndex>(s.chart->coverage);
    }
    ReductionCache cache(shares.reductions);
    TileWriter writer(file);

    // A chart's reads for a batch: its window, then its sets of reductions.
    auto load = [&](Batch& b, const Batch::Load& l) {
        ChartState& s = states[l.chart];
        const Window& g = b.windows_of[l.chart];
        if (!g.empty()) {
            b.window_flags[l.chart].resize(static_cast<size_t>(g.y1 - g.y0 + 1));
            s.Read(g.x0, g.y0, g.x1 - g.x0 + 1, g.y1 - g.y0 + 1, b.windows[l.chart]->data(), b.window_flags[l.chart].data());
        }
        const int deep = b.zoom->deepest[l.chart];
        for (size_t i = l.first; i < l.end; i++) {
            const int set = b.wanted[i].second;
            b.got[i] = cache.Get(ReductionCache::KeyOf(l.chart, deep, set), [&] {
                return BuildReductionSet(
                    s.chart->width, s.chart->height, deep, set,
                    [&s](int x, int y, int w, int h, uint8_t* rgb, uint8_t* f) { s.Read(x, y, w, h, rgb, f); },
                    shares.band_read);
            });
        }
    };
    auto draw = [&](BatchTile& t) {
        if (t.charts.empty()) return;
        std::vector<uint8_t> rgba(static_cast<size_t>(kTileSize) * kTileSize * 4);
        std::vector<const TileGrid*> own(t.charts.size());
        for (size_t k = 0; k < t.charts.size(); k++) own[k] = &t.grids[k];
        if (!RenderTile(t.layers, own, rgba.data())) return;
        t.written = EncodeTile(options.format, rgba.data(), kTileSize, kTileSize, &t.encoded, &t.error) ? 1 : 2;
    };

    // Two batches in flight: while the workers draw and encode one, the
    // next one's charts are read among them (a read keeps one chart's
    // thread, the others draw meanwhile), so that one chart's reads do not
    // leave the other threads waiting. Each takes half the windows' share.
    BatchCursor cursor(charts, top, options, shares.batch_tiles);
    const long total = CountTiles(charts, options.min_zoom, options.max_zoom);
    long done = 0;
    auto plan = [&](std::unique_ptr<Batch>* planned) {
        planned->reset();
        std::shared_ptr<const ZoomWork> zoom;
        std::vector<std::pair<int, int>> tiles;
        long skipped = 0;
        const bool more = cursor.Next(&zoom, &tiles, &skipped);
        done += skipped;
        if (!more) return true;
        auto b = std::make_unique<Batch>();
        const size_t used =
            PlanBatch(charts, std::move(zoom), tiles, shares.batch_windows / 2, options.threads, b.get(), error);
        if (used == 0) return false;
        cursor.Used(used);
        *planned = std::move(b);
        return true;
    };
    std::unique_ptr<Batch> current, next;
    if (!plan(&next)) return false;
    // The first batch's reads, alone.
    if (next) {
        ForEach(options.threads, static_cast<int>(next->loads.size()),
                [&](int i) { load(*next, next->loads[static_cast<size_t>(i)]); });
        LinkLayers(charts, states, next.get());
    }
    while (next) {
        current = std::move(next);
        if (!plan(&next)) return false;
        // The next batch's reads first, so that they start at once, then the
        // tiles of this one.
        const int loads = next ? static_cast<int>(next->loads.size()) : 0;
        ForEach(options.threads, loads + static_cast<int>(current->tiles.size()), [&](int i) {
            if (i < loads) load(*next, next->loads[static_cast<size_t>(i)]);
            else draw(current->tiles[static_cast<size_t>(i - loads)]);
        });
        if (next) LinkLayers(charts, states, next.get());
        // The inserts, in order, on the writer's thread.
        std::vector<TileWriter::Tile> out;
        for (BatchTile& t : current->tiles) {
            if (t.written == 2) {
                writer.Finish(nullptr);
                *error = t.error;
                return false;
            }
            if (t.written == 0) {
                result->tiles_empty++;
                continue;
            }
            out.push_back({current->zoom->z, t.column, t.row, std::move(t.encoded)});
            result->tiles_written++;
        }
        if (!writer.Add(std::move(out))) return writer.Finish(error);
        done += static_cast<long>(current->tiles.size());
        if (options.progress) options.progress(done, total);
    }
    if (!writer.Finish(error)) return false;
    result->reduction_peak_bytes = cache.peak_bytes();
    result->reduction_builds = cache.builds();
    for (TileChart* c : input) {
        const auto it = std::find(charts.begin(), charts.end(), c);
        const ChartState& s = states[static_cast<size_t>(it - charts.begin())];
        std::vector<int> rows;
        for (int y = 0; y < c->height; y++)
            if (s.unreadable[static_cast<size_t>(y)]) rows.push_back(y);
        result->unreadable_rows.push_back(std::move(rows));
    }
    return true;
}

}  // namespace orvik_export
