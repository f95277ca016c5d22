#include "export/tile_set.h"

#include "toolkit/ui_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "export/mbtiles_file.h"
#include "export/raster_pyramid.h"
#include "toolkit/geodesy.h"
#include "toolkit/worker_threads.h"

namespace orvik_export {

namespace {

// The deepest reduction kept; coarser zooms sample it. Its bands are 256
// chart rows.
constexpr int kMaxPyramidLevel = 8;

void ForEach(WorkerThreads* threads, int count, const std::function<void(int)>& work) {
    if (threads) {
        threads->ForEach(count, work);
        return;
    }
    for (int i = 0; i < count; i++) work(i);
}

bool InsidePolygon(const std::vector<std::pair<double, double>>& polygon, double x, double y) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = polygon[i].first, yi = polygon[i].second;
        const double xj = polygon[j].first, yj = polygon[j].second;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

const uint8_t* Sample(const ChartLevel& l, double x, double y) {
    const TileChart& c = *l.chart;
    // Chart pixel i spans [i - 0.5, i + 0.5).
    if (!(x >= -0.5 && y >= -0.5 && x < c.width - 0.5 && y < c.height - 0.5)) return nullptr;
    if (l.level == 0) {
        const int ix = static_cast<int>(std::floor(x + 0.5));
        int iy = static_cast<int>(std::floor(y + 0.5));
        if (l.window_rows <= 0) return nullptr;
        iy = std::clamp(iy, l.window_first, l.window_first + l.window_rows - 1);
        return l.window + (static_cast<size_t>(iy - l.window_first) * c.width + ix) * 3;
    }
    const double block = std::ldexp(1.0, l.level);
    const int ix = std::min(static_cast<int>(std::floor((x + 0.5) / block)), l.pyramid->LevelWidth(l.level) - 1);
    const int iy = std::min(static_cast<int>(std::floor((y + 0.5) / block)), l.pyramid->LevelHeight(l.level) - 1);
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

bool RenderTile(const std::vector<ChartLevel>& layers, const std::vector<const TileGrid*>& grids, uint8_t* rgba) {
    std::fill(rgba, rgba + kTileSize * kTileSize * 4, 0);
    bool any = false;
    for (size_t n = 0; n < layers.size(); n++) {
        const TileGrid& g = *grids[n];
        if (!g.touches) continue;
        const ChartLevel& layer = layers[n];
        const auto& coverage = layer.chart->coverage;
        for (int py = 0; py < kTileSize; py++) {
            for (int px = 0; px < kTileSize; px++) {
                uint8_t* out = rgba + (static_cast<size_t>(py) * kTileSize + px) * 4;
                if (out[3]) continue;
                double x = 0, y = 0;
                InterpolateTileGrid(g, px + 0.5, py + 0.5, &x, &y);
                if (!coverage.empty() && !InsidePolygon(coverage, x, y)) continue;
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

bool WriteTileSet(const std::vector<TileChart*>& input, const TileSetOptions& options, MbtilesFile& file,
                  TileSetResult* result, std::string* error) {
    *result = TileSetResult{};
    std::vector<TileChart*> charts = input;
    // Smaller scale numbers (larger scales) first: they win where charts meet.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const TileChart* a, const TileChart* b) { return a->scale < b->scale; });

    // The reductions every chart needs, built in one pass over its rows.
    std::vector<RasterPyramid> pyramids(charts.size());
    for (size_t n = 0; n < charts.size(); n++) {
        TileChart& c = *charts[n];
        RasterPyramid& p = pyramids[n];
        p.Start(c.width, c.height, ReductionLevel(c, options.min_zoom));
        if (p.max_level() == 0) continue;
        std::vector<uint8_t> band(static_cast<size_t>(c.width) * p.BandRows() * 3);
        for (int y = 0; y < c.height; y += p.BandRows()) {
            const int rows = std::min(p.BandRows(), c.height - y);
            if (!c.ReadRows(y, rows, band.data())) {
                *error = UiUtf8("the chart's pixels could not be read");
                return false;
            }
            p.AddRows(band.data(), rows);
        }
    }

    long total = 0;
    for (int z = options.min_zoom; z <= options.max_zoom; z++) {
        const ZoomTiles tiles = TilesAtZoom(charts, z);
        for (int y = tiles.y_first; y <= tiles.y_last; y++) total += static_cast<long>(ColumnsInRow(tiles.charts, y).size());
    }

    long done = 0;
    for (int z = options.max_zoom; z >= options.min_zoom; z--) {
        const ZoomTiles tiles = TilesAtZoom(charts, z);
        std::vector<ChartLevel> layers(charts.size());
        for (size_t n = 0; n < charts.size(); n++) {
            layers[n].chart = charts[n];
            layers[n].pyramid = &pyramids[n];
            layers[n].level = std::min(ReductionLevel(*charts[n], z), pyramids[n].max_level());
        }
        std::vector<std::vector<uint8_t>> windows(charts.size());
        for (int ty = tiles.y_first; ty <= tiles.y_last; ty++) {
            const std::vector<int> columns = ColumnsInRow(tiles.charts, ty);
            const int count = static_cast<int>(columns.size());
            if (count == 0) continue;
            // The georeference of every tile and chart of the row.
            std::vector<TileGrid> grids(static_cast<size_t>(count) * charts.size());
            ForEach(options.threads, count, [&](int i) {
                for (size_t n = 0; n < charts.size(); n++)
                    ComputeTileGrid(*charts[n], z, columns[i], ty, &grids[i * charts.size() + n]);
            });
            // The chart rows level 0 needs for this row of tiles.
            for (size_t n = 0; n < charts.size(); n++) {
                ChartLevel& l = layers[n];
                l.window_rows = 0;
                if (l.level != 0) continue;
                double lo = 1e300, hi = -1e300;
                for (int i = 0; i < count; i++) {
                    const TileGrid& g = grids[i * charts.size() + n];
                    if (!g.touches) continue;
                    lo = std::min(lo, g.min_y);
                    hi = std::max(hi, g.max_y);
                }
                if (lo > hi) continue;
                const int first = std::max(0, static_cast<int>(std::floor(lo + 0.5)) - 2);
                const int last = std::min(charts[n]->height - 1, static_cast<int>(std::floor(hi + 0.5)) + 2);
                if (last < first) continue;
                windows[n].resize(static_cast<size_t>(last - first + 1) * charts[n]->width * 3);
                if (!charts[n]->ReadRows(first, last - first + 1, windows[n].data())) {
                    *error = UiUtf8("the chart's pixels could not be read");
                    return false;
                }
                l.window = windows[n].data();
                l.window_first = first;
                l.window_rows = last - first + 1;
            }
            std::vector<std::vector<uint8_t>> encoded(count);
            std::vector<std::string> errors(count);
            std::vector<char> written(count, 0);
            ForEach(options.threads, count, [&](int i) {
                std::vector<uint8_t> rgba(static_cast<size_t>(kTileSize) * kTileSize * 4);
                std::vector<const TileGrid*> own(charts.size());
                for (size_t n = 0; n < charts.size(); n++) own[n] = &grids[i * charts.size() + n];
                if (!RenderTile(layers, own, rgba.data())) return;
                written[i] = EncodeTile(options.format, rgba.data(), kTileSize, kTileSize, &encoded[i], &errors[i]) ? 1 : 2;
            });
            for (int i = 0; i < count; i++) {
                if (written[i] == 2) {
                    *error = errors[i];
                    return false;
                }
                if (written[i] == 0) {
                    result->tiles_empty++;
                    continue;
                }
                if (!file.AddTile(z, columns[i], ty, encoded[i], error)) return false;
                result->tiles_written++;
            }
            done += count;
            if (options.progress) options.progress(done, total);
        }
    }
    return true;
}

}  // namespace orvik_export
