#include "export/tile_set.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "export/coverage_index.h"
#include "export/mbtiles_file.h"
#include "export/raster_pyramid.h"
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
        return l.window +
               (static_cast<size_t>(iy - l.window_first) * l.window_columns + static_cast<size_t>(ix - l.window_x)) * 3;
    }
    const double block = std::ldexp(1.0, l.level);
    const int ix = std::min(PixelIndex((x + 0.5) / block), l.pyramid->LevelWidth(l.level) - 1);
    const int iy = std::min(PixelIndex((y + 0.5) / block), l.pyramid->LevelHeight(l.level) - 1);
    return l.pyramid->Pixel(l.level, ix, iy);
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

ZoomTiles TilesAtZoom(const std::vector<TileChart*>& charts, int zoom) {
    ZoomTiles z;
    z.y_first = 1 << zoom;
    for (const TileChart* c : charts) {
        z.charts.push_back(TilesOf(*c, zoom));
        z.y_first = std::min(z.y_first, z.charts.back().y_first);
        z.y_last = std::max(z.y_last, z.charts.back().y_last);
    }
    return z;
}

// One chart's state through the run: its reductions, coverage index and
// which of its rows could not be read.
struct ChartState {
    TileChart* chart = nullptr;
    RasterPyramid pyramid;
    std::unique_ptr<CoverageIndex> coverage;
    std::vector<uint8_t> unreadable;  // one a chart row
    bool any_unreadable = false;

    void Record(int first, const uint8_t* flags, int rows) {
        for (int r = 0; r < rows; r++)
            if (flags[r]) {
                unreadable[static_cast<size_t>(first + r)] = 1;
                any_unreadable = true;
                pyramid.MarkRowWithoutData(first + r);
            }
    }
};

// Columns of a part of a band: whole blocks of the deepest level (256
// columns), as many as keep the band within kTileBandBytes.
int PartColumns(int width, int band_rows) {
    const size_t per_column = static_cast<size_t>(band_rows) * 3;
    const size_t blocks = std::max<size_t>(1, kTileBandBytes / per_column / (1 << kMaxPyramidLevel));
    return static_cast<int>(std::min<size_t>(blocks << kMaxPyramidLevel, static_cast<size_t>(width)));
}

bool BuildPyramid(ChartState& s, int max_level, std::string* error) {
    TileChart& c = *s.chart;
    RasterPyramid& p = s.pyramid;
    p.Start(c.width, c.height, max_level);
    if (max_level == 0) return true;
    const int band_rows = p.BandRows(), part = PartColumns(c.width, band_rows);
    std::vector<uint8_t> buffer(static_cast<size_t>(part) * band_rows * 3), flags(static_cast<size_t>(band_rows));
    for (int band = 0; band < p.Bands(); band++) {
        const int y = band * band_rows, rows = std::min(band_rows, c.height - y);
        bool started = false;
        for (int x = 0; x < c.width; x += part) {
            const int columns = std::min(part, c.width - x);
            c.ReadRect(x, y, columns, rows, buffer.data(), flags.data());
            s.Record(y, flags.data(), rows);
            // A band whose lines are all unreadable takes nothing.
            if (std::all_of(flags.begin(), flags.begin() + rows, [](uint8_t f) { return f != 0; })) continue;
            if (!started && p.bytes() + p.BandBytes() > kPyramidBytes) {
                *error = c.name + ": " +
                         UiFormat("the reductions of the chart for its coarser zooms would take more than {} MiB "
                                  "({} x {} pixels): give --zoom from {} on",
                                  kPyramidBytes >> 20, c.width, c.height, FirstZoomWithoutReduction(c));
                return false;
            }
            p.AddPart(band, buffer.data(), x, columns, rows);
            started = true;
        }
    }
    return true;
}

// A tile of a batch: where it is and, for each chart, its grid and window.
struct BatchTile {
    int column = 0;
    std::vector<TileGrid> grids;
    std::vector<ChartLevel> layers;
    std::vector<uint8_t> encoded;
    std::string error;
    char written = 0;  // 0 empty, 1 written, 2 failed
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

int FirstZoomWithoutReduction(const TileChart& chart) {
    for (int z = 0; z < 24; z++)
        if (ReductionLevel(chart, z) == 0) return z;
    return 24;
}

long CountTiles(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom) {
    long total = 0;
    for (int z = min_zoom; z <= max_zoom; z++) {
        const ZoomTiles tiles = TilesAtZoom(charts, z);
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

    // 1. The reductions every chart needs, built in one pass over its rows.
    std::vector<ChartState> states(nc);
    for (size_t n = 0; n < nc; n++) {
        ChartState& s = states[n];
        s.chart = charts[n];
        s.unreadable.assign(static_cast<size_t>(std::max(0, s.chart->height)), 0);
        if (!s.chart->coverage.empty()) s.coverage = std::make_unique<CoverageIndex>(s.chart->coverage);
        if (!BuildPyramid(s, ReductionLevel(*s.chart, options.min_zoom), error)) return false;
    }

    const long total = CountTiles(charts, options.min_zoom, options.max_zoom);
    long done = 0;
    for (int z = options.max_zoom; z >= options.min_zoom; z--) {
        const ZoomTiles tiles = TilesAtZoom(charts, z);
        std::vector<int> levels(nc);
        for (size_t n = 0; n < nc; n++) levels[n] = std::min(ReductionLevel(*charts[n], z), states[n].pyramid.max_level());
        for (int ty = tiles.y_first; ty <= tiles.y_last; ty++) {
            std::vector<int> columns = ColumnsInRow(tiles.charts, ty);
            if (options.tile_filter) {
                const size_t visited = columns.size();
                columns.erase(std::remove_if(columns.begin(), columns.end(),
                                             [&](int x) { return !options.tile_filter(z, x, ty); }),
                              columns.end());
                done += static_cast<long>(visited - columns.size());
            }
            // 2. Batches of the row's tiles.
            for (size_t next = 0; next < columns.size();) {
                const size_t count = std::min(columns.size() - next, static_cast<size_t>(kBatchTiles));
                std::vector<BatchTile> batch(count);
                ForEach(options.threads, static_cast<int>(count), [&](int i) {
                    BatchTile& t = batch[static_cast<size_t>(i)];
                    t.column = columns[next + static_cast<size_t>(i)];
                    t.grids.resize(nc);
                    for (size_t n = 0; n < nc; n++) ComputeTileGrid(*charts[n], z, t.column, ty, &t.grids[n]);
                });
                // One window of chart pixels a chart for the whole batch (the
                // union of its tiles' windows, so that each chart line is
                // decoded once a batch), read here alone; the batch ends
                // early where the windows would pass their bound.
                struct Window {
                    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
                    size_t Bytes() const {
                        return x1 < x0 ? 0 : static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1) * 3;
                    }
                };
                std::vector<Window> union_of(nc);
                size_t used = 0;
                for (; used < count; used++) {
                    std::vector<Window> grown = union_of;
                    size_t bytes = 0;
                    for (size_t n = 0; n < nc; n++) {
                        int x = 0, y = 0, w = 0, h = 0;
                        if (levels[n] == 0 && TileWindow(*charts[n], batch[used].grids[n], &x, &y, &w, &h)) {
                            if (static_cast<size_t>(w) * static_cast<size_t>(h) * 3 > kTileWindowBytes) {
                                *error = charts[n]->name + ": " +
                                         UiFormat("a tile of zoom {} spans {} x {} chart pixels: the chart's "
                                                  "georeference cannot be drawn as tiles",
                                                  z, w, h);
                                return false;
                            }
                            Window& g = grown[n];
                            if (g.x1 < g.x0) g = {x, y, x + w - 1, y + h - 1};
                            else g = {std::min(g.x0, x), std::min(g.y0, y), std::max(g.x1, x + w - 1), std::max(g.y1, y + h - 1)};
                        }
                        bytes += grown[n].Bytes();
                    }
                    if (used > 0 && bytes > kBatchWindowBytes) break;
                    union_of = std::move(grown);
                }
                std::vector<std::vector<uint8_t>> windows(nc);
                std::vector<uint8_t> flags;
                for (size_t n = 0; n < nc; n++) {
                    const Window& g = union_of[n];
                    if (g.x1 < g.x0) continue;
                    const int w = g.x1 - g.x0 + 1, h = g.y1 - g.y0 + 1;
                    windows[n].resize(g.Bytes());
                    flags.resize(static_cast<size_t>(h));
                    charts[n]->ReadRect(g.x0, g.y0, w, h, windows[n].data(), flags.data());
                    states[n].Record(g.y0, flags.data(), h);
                }
                for (size_t i = 0; i < used; i++) {
                    BatchTile& t = batch[i];
                    t.layers.resize(nc);
                    for (size_t n = 0; n < nc; n++) {
                        ChartLevel& l = t.layers[n];
                        l.chart = charts[n];
                        l.level = levels[n];
                        l.pyramid = &states[n].pyramid;
                        l.coverage = states[n].coverage.get();
                        l.unreadable_rows = states[n].any_unreadable ? states[n].unreadable.data() : nullptr;
                        const Window& g = union_of[n];
                        if (g.x1 < g.x0) continue;
                        l.window = windows[n].data();
                        l.window_x = g.x0;
                        l.window_columns = g.x1 - g.x0 + 1;
                        l.window_first = g.y0;
                        l.window_rows = g.y1 - g.y0 + 1;
                    }
                }
                // 3. Drawing and encoding.
                ForEach(options.threads, static_cast<int>(used), [&](int i) {
                    BatchTile& t = batch[static_cast<size_t>(i)];
                    std::vector<uint8_t> rgba(static_cast<size_t>(kTileSize) * kTileSize * 4);
                    std::vector<const TileGrid*> own(nc);
                    for (size_t n = 0; n < nc; n++) own[n] = &t.grids[n];
                    if (!RenderTile(t.layers, own, rgba.data())) return;
                    t.written = EncodeTile(options.format, rgba.data(), kTileSize, kTileSize, &t.encoded, &t.error) ? 1 : 2;
                });
                // 4. The inserts, in order.
                for (size_t i = 0; i < used; i++) {
                    BatchTile& t = batch[i];
                    if (t.written == 2) {
                        *error = t.error;
                        return false;
                    }
                    if (t.written == 0) {
                        result->tiles_empty++;
                        continue;
                    }
                    if (!file.AddTile(z, t.column, ty, t.encoded, error)) return false;
                    result->tiles_written++;
                }
                next += used;
                done += static_cast<long>(used);
                if (options.progress) options.progress(done, total);
            }
        }
    }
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
