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
    const double block = std::ldexp(1.0, l.level);
    if (l.pyramid) {
        const int ix = std::min(PixelIndex((x + 0.5) / block), l.pyramid->LevelWidth(l.level) - 1);
        const int iy = std::min(PixelIndex((y + 0.5) / block), l.pyramid->LevelHeight(l.level) - 1);
        return l.pyramid->Pixel(l.level, ix, iy);
    }
    if (l.band_count <= 0) return nullptr;
    const int n = 1 << l.level;
    const int ix = std::min(PixelIndex((x + 0.5) / block), (c.width + n - 1) / n - 1);
    const int iy = std::min(PixelIndex((y + 0.5) / block), (c.height + n - 1) / n - 1);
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
    int column = 0;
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

MemoryShares SharesOf(size_t memory_bytes) {
    MemoryShares s;
    s.reductions = memory_bytes / 2;
    s.batch_windows = std::min(kBatchWindowBytes, memory_bytes / 8);
    s.band_read = std::min(kTileBandBytes, memory_bytes / 16);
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
    std::string failure;

    const long total = CountTiles(charts, options.min_zoom, options.max_zoom);
    long done = 0;
    for (int z = options.max_zoom; z >= options.min_zoom; z--) {
        const ZoomTiles tiles = TilesAtZoom(charts, top, z);
        std::vector<int> levels(nc), deepest(nc);
        // A set of reductions holds every level a chart needs from the
        // lowest zoom on, made from one read of its rows.
        for (size_t n = 0; n < nc; n++) {
            levels[n] = ReductionLevel(*charts[n], z);
            deepest[n] = ReductionLevel(*charts[n], options.min_zoom);
        }
        for (int ty = tiles.y_first; ty <= tiles.y_last; ty++) {
            // The charts of this row, and the row's columns.
            std::vector<size_t> row_charts;
            for (size_t n = 0; n < nc; n++)
                if (Tiled(top, n, z) && ty >= tiles.charts[n].y_first && ty <= tiles.charts[n].y_last) row_charts.push_back(n);
            std::vector<int> columns = ColumnsInRow(tiles.charts, ty);
            const long in_row = static_cast<long>(columns.size());
            if (options.tile_filter)
                columns.erase(std::remove_if(columns.begin(), columns.end(),
                                             [&](int x) { return !options.tile_filter(z, x, ty); }),
                              columns.end());
            done += in_row - static_cast<long>(columns.size());
            for (size_t next = 0; next < columns.size();) {
                const size_t count = std::min(columns.size() - next, static_cast<size_t>(kBatchTiles));
                std::vector<BatchTile> batch(count);
                // 1. The charts that meet each tile and their grids.
                ForEach(options.threads, static_cast<int>(count), [&](int i) {
                    BatchTile& t = batch[static_cast<size_t>(i)];
                    t.column = columns[next + static_cast<size_t>(i)];
                    for (size_t n : row_charts)
                        if (InColumns(tiles.charts[n], t.column)) t.charts.push_back(n);
                    t.grids.resize(t.charts.size());
                    for (size_t k = 0; k < t.charts.size(); k++)
                        ComputeTileGrid(*charts[t.charts[k]], z, t.column, ty, &t.grids[k]);
                });
                // 2. One window of chart pixels a chart for the batch (the
                // union of its tiles' windows, so that each chart line is
                // decoded once a batch); the batch ends early where the
                // windows would pass their share.
                struct Window {
                    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
                    size_t Bytes() const {
                        return x1 < x0 ? 0 : static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1) * 3;
                    }
                };
                std::vector<Window> union_of(nc);
                size_t used = 0, bytes = 0;
                for (; used < count; used++) {
                    const BatchTile& t = batch[used];
                    std::vector<std::pair<size_t, Window>> grown;
                    size_t added = 0;
                    for (size_t k = 0; k < t.charts.size(); k++) {
                        const size_t n = t.charts[k];
                        int x = 0, y = 0, w = 0, h = 0;
                        if (levels[n] != 0 || !TileWindow(*charts[n], t.grids[k], &x, &y, &w, &h)) continue;
                        if (static_cast<size_t>(w) * static_cast<size_t>(h) * 3 > kTileWindowBytes) {
                            *error = charts[n]->name + ": " +
                                     UiFormat("a tile of zoom {} spans {} x {} chart pixels: the chart's "
                                              "georeference cannot be drawn as tiles",
                                              z, w, h);
                            return false;
                        }
                        Window g = union_of[n];
                        const size_t before = g.Bytes();
                        if (g.x1 < g.x0) g = {x, y, x + w - 1, y + h - 1};
                        else g = {std::min(g.x0, x), std::min(g.y0, y), std::max(g.x1, x + w - 1), std::max(g.y1, y + h - 1)};
                        added += g.Bytes() - before;
                        grown.emplace_back(n, g);
                    }
                    if (used > 0 && bytes + added > shares.batch_windows) break;
                    for (const auto& [n, g] : grown) union_of[n] = g;
                    bytes += added;
                }
                std::vector<size_t> read;
                for (size_t n = 0; n < nc; n++)
                    if (union_of[n].x1 >= union_of[n].x0) read.push_back(n);
                std::vector<std::vector<uint8_t>> windows(nc), window_flags(nc);
                ForEach(options.threads, static_cast<int>(read.size()), [&](int i) {
                    const size_t n = read[static_cast<size_t>(i)];
                    const Window& g = union_of[n];
                    const int w = g.x1 - g.x0 + 1, h = g.y1 - g.y0 + 1;
                    windows[n].resize(g.Bytes());
                    window_flags[n].resize(static_cast<size_t>(h));
                    states[n].Read(g.x0, g.y0, w, h, windows[n].data(), window_flags[n].data());
                });
                // The sets of reductions the batch needs, each built once.
                std::set<ReductionCache::Key> wanted_set;
                std::vector<std::tuple<ReductionCache::Key, size_t, int>> wanted;
                for (size_t i = 0; i < used; i++) {
                    const BatchTile& t = batch[i];
                    for (size_t k = 0; k < t.charts.size(); k++) {
                        const size_t n = t.charts[k];
                        int first = 0, bands = 0;
                        if (!BandsForGrid(*charts[n], levels[n], t.grids[k], &first, &bands)) continue;
                        for (int b = first; b < first + bands; b++) {
                            const ReductionCache::Key key = ReductionCache::KeyOf(n, deepest[n], b);
                            if (wanted_set.insert(key).second) wanted.emplace_back(key, n, b);
                        }
                    }
                }
                std::vector<std::shared_ptr<const ReductionSet>> got(wanted.size());
                ForEach(options.threads, static_cast<int>(wanted.size()), [&](int i) {
                    // Named copies, not structured bindings: a lambda may
                    // not capture those before C++20.
                    const auto& want = wanted[static_cast<size_t>(i)];
                    const ReductionCache::Key& key = std::get<0>(want);
                    const size_t n = std::get<1>(want);
                    const int b = std::get<2>(want);
                    ChartState& s = states[n];
                    const int deep = deepest[n];
                    got[static_cast<size_t>(i)] = cache.Get(key, [&] {
                        return BuildReductionSet(
                            s.chart->width, s.chart->height, deep, b,
                            [&s](int x, int y, int w, int h, uint8_t* rgb, uint8_t* f) { s.Read(x, y, w, h, rgb, f); },
                            shares.band_read);
                    });
                });
                std::map<ReductionCache::Key, const ReductionSet*> band_of;
                for (size_t i = 0; i < wanted.size(); i++) band_of[std::get<0>(wanted[i])] = got[i].get();
                for (size_t i = 0; i < used; i++) {
                    BatchTile& t = batch[i];
                    t.layers.resize(t.charts.size());
                    t.bands.resize(t.charts.size());
                    for (size_t k = 0; k < t.charts.size(); k++) {
                        const size_t n = t.charts[k];
                        ChartLevel& l = t.layers[k];
                        l.chart = charts[n];
                        l.level = levels[n];
                        l.coverage = states[n].coverage.get();
                        if (l.level > 0) {
                            int first = 0, bands = 0;
                            if (!BandsForGrid(*charts[n], l.level, t.grids[k], &first, &bands)) continue;
                            for (int b = first; b < first + bands; b++)
                                t.bands[k].push_back(&band_of[ReductionCache::KeyOf(n, deepest[n], b)]->levels[static_cast<size_t>(l.level)]);
                            l.bands = t.bands[k].data();
                            l.first_band = first;
                            l.band_count = bands;
                            continue;
                        }
                        const Window& g = union_of[n];
                        if (g.x1 < g.x0) continue;
                        l.window = windows[n].data();
                        l.window_unreadable = window_flags[n].data();
                        l.window_x = g.x0;
                        l.window_columns = g.x1 - g.x0 + 1;
                        l.window_first = g.y0;
                        l.window_rows = g.y1 - g.y0 + 1;
                    }
                }
                // 3. Drawing and encoding.
                ForEach(options.threads, static_cast<int>(used), [&](int i) {
                    BatchTile& t = batch[static_cast<size_t>(i)];
                    if (t.charts.empty()) return;
                    std::vector<uint8_t> rgba(static_cast<size_t>(kTileSize) * kTileSize * 4);
                    std::vector<const TileGrid*> own(t.charts.size());
                    for (size_t k = 0; k < t.charts.size(); k++) own[k] = &t.grids[k];
                    if (!RenderTile(t.layers, own, rgba.data())) return;
                    t.written = EncodeTile(options.format, rgba.data(), kTileSize, kTileSize, &t.encoded, &t.error) ? 1 : 2;
                });
                // 4. The inserts, in order, on the writer's thread.
                std::vector<TileWriter::Tile> out;
                for (size_t i = 0; i < used; i++) {
                    BatchTile& t = batch[i];
                    if (t.written == 2) {
                        writer.Finish(nullptr);
                        *error = t.error;
                        return false;
                    }
                    if (t.written == 0) {
                        result->tiles_empty++;
                        continue;
                    }
                    out.push_back({z, t.column, ty, std::move(t.encoded)});
                    result->tiles_written++;
                }
                if (!writer.Add(std::move(out))) return writer.Finish(error);
                next += used;
                done += static_cast<long>(used);
                if (options.progress) options.progress(done, total);
            }
        }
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
