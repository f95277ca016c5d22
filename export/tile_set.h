// A Web Mercator tile set of one or more charts: for every tile of every
// zoom, each pixel maps WGS 84 -> chart pixel through the chart's own
// georeference and takes the chart's colour there (from a box-averaged
// reduction where the tile is coarser than the chart). Charts with the
// smaller scale number draw over the others; each keeps to its coverage.
// Each chart is tiled from the set's lowest zoom up to its own top zoom
// (TopZooms). Tiles that no chart covers are not written; pixels of a
// chart's unreadable lines are no chart pixels (transparent).
//
// The pipeline, zoom by zoom from the highest down, in batches of at most
// MemoryShares::batch_tiles tiles of one zoom (across its rows, in order):
//   1. planning a batch: the charts whose tile range meets each tile (the
//      others get no grid) and their grids (worker threads); one window of
//      chart pixels a chart where it samples the chart itself, the union of
//      its tiles'; the sets of reductions the tiles need (every level of
//      256 chart rows, export/reduction_cache.h). The batch ends where its
//      windows and sets would pass half the windows' share of the bound;
//   2. the next batch's reads (one task a chart: a chart is read by one
//      thread at a time; a set comes from a cache of bounded bytes that
//      builds it when a tile first needs it and lets the least recently
//      used go), handed out first among this batch's drawing and encoding
//      (worker threads), so that the other threads draw while a chart is
//      read;
//   3. the inserts, in order, on a writer thread of their own, fed a batch
//      at a time through a queue of kWriterBatches.
// So memory follows the work in flight and the memory bound, never the
// number of charts or the width a chart claims.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/tile_chart.h"
#include "export/tile_encoding.h"
#include "export/web_mercator.h"

class WorkerThreads;

namespace orvik_export {

class MbtilesFile;

constexpr size_t kDefaultMemoryBytes = size_t{1} << 30;

// How the memory bound is shared: half for the cache of reductions, an
// eighth (at most kBatchWindowBytes) for a batch's windows of chart
// pixels, a sixteenth (at most kTileBandBytes) for each read that builds a
// set of reductions. The rest is for the charts' line caches (the command
// gives each open chart a quarter of the bound over the number of charts),
// the tiles in flight and the writer's queue.
struct MemoryShares {
    size_t reductions, batch_windows, band_read;
    // Tiles a batch (kBatchTiles, fewer under a small bound: up to three
    // batches of encoded tiles are in flight, tens of kilobytes a tile).
    int batch_tiles;
};
MemoryShares SharesOf(size_t memory_bytes);

struct TileSetOptions {
    int min_zoom = 0, max_zoom = 0;
    TileFormat format = TileFormat::kPng;
    // The conversions and the encoding share these threads; null: the
    // calling thread alone.
    WorkerThreads* threads = nullptr;
    // Called on the calling thread after each batch of tiles.
    std::function<void(long done, long total)> progress;
    // The bound on the tile maker's memory (kDefaultMemoryBytes); see
    // MemoryShares.
    size_t memory_bytes = kDefaultMemoryBytes;
    // Which tiles to make (y counted from the north): a tile it rejects is
    // neither drawn nor written. Null: every tile. Called on the calling
    // thread.
    std::function<bool(int zoom, int x, int y)> tile_filter;
};

struct TileSetResult {
    long tiles_written = 0;
    long tiles_empty = 0;  // inside some chart's box but covered by none
    // For each chart (in the order given), its lines that could not be
    // read, in order.
    std::vector<std::vector<int>> unreadable_rows;
    // The most bytes the cache of reductions held, and the bands it built.
    size_t reduction_peak_bytes = 0;
    long reduction_builds = 0;
};

// The bounds on memory: a read of chart rows for a set of reductions; one
// tile's window of chart pixels; the windows of a batch of tiles; the
// batches waiting for the writer.
constexpr size_t kTileBandBytes = size_t{64} << 20;
constexpr size_t kTileWindowBytes = size_t{16} << 20;
constexpr size_t kBatchWindowBytes = size_t{64} << 20;
constexpr int kBatchTiles = 256;
constexpr int kWriterBatches = 2;

// The highest zoom each chart is tiled at, for the set's zooms min_zoom ..
// max_zoom: its own native zoom (FinestZoomFor at its centre), and max_zoom
// for the charts as fine as the finest of the set (so that a --zoom beyond
// the charts still reaches it); never below min_zoom nor above max_zoom.
std::vector<int> TopZooms(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom);
// The rule for one chart of native zoom `native` in a set whose finest
// chart's native zoom is `finest`.
int TopZoom(int native, int finest, int min_zoom, int max_zoom);

// The number of tiles of zooms min_zoom .. max_zoom that meet the box of
// some chart tiled at that zoom (what WriteTileSet visits), counted
// without listing them.
long CountTiles(const std::vector<TileChart*>& charts, int min_zoom, int max_zoom);

// The lowest zoom at which a chart's tiles are as fine as its pixels
// (reduction level 0): from there on it needs no reductions.
int FirstZoomWithoutReduction(const TileChart& chart);

// The zooms a chart suggests: max is the first zoom whose tile pixel at the
// chart's centre is at least as fine as the chart's pixel; min is
// kDefaultZoomLevels below it.
constexpr int kDefaultZoomLevels = 4;
void DefaultZooms(const std::vector<TileChart*>& charts, int* min_zoom, int* max_zoom);

// Which reduction a chart uses at a zoom: the power of two nearest the
// number of chart pixels per tile pixel, 0 when the tile is finer.
int ReductionLevel(const TileChart& chart, int zoom);

// The charts to tile when those placed off are skipped: placed(n, min_zoom,
// top_zoom) says whether chart n's tiles keep within a drawn pixel of the
// chart's own conversion at zooms min_zoom .. top_zoom. A chart that does
// not is dropped. The kept charts' top zooms follow the finest of them, and
// the set's zooms, unless given, the charts kept (DefaultZooms): a finer
// chart dropped sets neither. The kept are checked again at their new zooms
// until none is dropped. Returns the indices kept, in order.
std::vector<size_t> KeepChartsInPlace(const std::vector<TileChart*>& charts, bool zooms_given, int* min_zoom,
                                      int* max_zoom, const std::function<bool(size_t n, int min_zoom, int top_zoom)>& placed);

// Writes the tiles into file (whose transaction the caller commits).
bool WriteTileSet(const std::vector<TileChart*>& charts, const TileSetOptions& options, MbtilesFile& file,
                  TileSetResult* result, std::string* error);

class RasterPyramid;
class CoverageIndex;
struct ReductionBand;

// One chart as a tile draws it: the reduction in use and where its pixels
// are (a window of chart pixels for level 0; above, the bands of reductions
// the tile needs, or a whole pyramid), its coverage and its rows without
// data.
struct ChartLevel {
    const TileChart* chart = nullptr;
    int level = 0;
    const RasterPyramid* pyramid = nullptr;
    // Without a pyramid: bands first_band .. + band_count of the level.
    const ReductionBand* const* bands = nullptr;
    int first_band = 0, band_count = 0;
    const CoverageIndex* coverage = nullptr;   // null: the whole raster
    const uint8_t* unreadable_rows = nullptr;  // one a chart row (null: none)
    // Level 0: columns window_x .. + window_columns of rows window_first ..
    // + window_rows, R,G,B.
    const uint8_t* window = nullptr;
    int window_x = 0, window_columns = 0;
    int window_first = 0, window_rows = 0;
    const uint8_t* window_unreadable = nullptr;  // one a window row (null: none)
};

// Chart pixel positions at every kGridStep-th tile pixel (both edges
// included); pixels in between are interpolated bilinearly.
constexpr int kGridStep = 16;
constexpr int kGridNodes = kTileSize / kGridStep + 1;
struct TileGrid {
    bool touches = false;  // the tile meets the chart's raster
    double x[kGridNodes * kGridNodes], y[kGridNodes * kGridNodes];
    double min_y = 0, max_y = 0;
};
void ComputeTileGrid(const TileChart& chart, int zoom, int tx, int ty, TileGrid* grid);
// The chart pixel at tile position (u, v), 0 .. kTileSize from the tile's
// top-left corner (pixel centres at p + 0.5).
inline void InterpolateTileGrid(const TileGrid& g, double u, double v, double* x, double* y) {
    int i = static_cast<int>(u / kGridStep), j = static_cast<int>(v / kGridStep);
    i = i < 0 ? 0 : (i > kGridNodes - 2 ? kGridNodes - 2 : i);
    j = j < 0 ? 0 : (j > kGridNodes - 2 ? kGridNodes - 2 : j);
    const double fx = (u - i * kGridStep) / kGridStep, fy = (v - j * kGridStep) / kGridStep;
    const int k = j * kGridNodes + i;
    *x = (1 - fy) * ((1 - fx) * g.x[k] + fx * g.x[k + 1]) + fy * ((1 - fx) * g.x[k + kGridNodes] + fx * g.x[k + kGridNodes + 1]);
    *y = (1 - fy) * ((1 - fx) * g.y[k] + fx * g.y[k + 1]) + fy * ((1 - fx) * g.y[k + kGridNodes] + fx * g.y[k + kGridNodes + 1]);
}

// The chart pixels a tile's level-0 samples may fall on (with a margin for
// the curvature between grid nodes), clamped to the raster; false when
// none.
bool TileWindow(const TileChart& chart, const TileGrid& grid, int* x, int* y, int* columns, int* rows);

// Whether tile (z, x, y) is among the chart's tiles at zoom z (those that
// meet its box).
bool TileMeetsChart(const TileChart& chart, int z, int x, int y);

// The bands of reductions (first, count) that level `level` (1 ..) of a
// chart needs for a tile of this grid; false when none.
bool BandsForGrid(const TileChart& chart, int level, const TileGrid& grid, int* first, int* count);

// How far the tiles put a chart's pixels from where the chart's own
// conversion puts them, at reference points (a chart pixel and the position
// the chart gives it): each position back to a chart pixel through the
// tiles' interpolated grid, at every zoom min_zoom .. top_zoom. The
// difference counts in the pixels the tile draws there: chart pixels where
// a tile pixel is finer than the chart's, tile pixels where it is coarser
// (a tile pixel of zoom 0 spans thousands of chart pixels; the grid's
// interpolation over 16 of them is many chart pixels off while nothing
// drawn is off by as much as a pixel).
struct ReferencePoint {
    double x = 0, y = 0;      // chart pixel
    double lat = 0, lon = 0;  // where the chart puts it
};
struct TilePlacement {
    double drawn_pixels = -1;     // the largest, in drawn pixels (-1: no point checked)
    double chart_pixels = 0;      // the same difference in chart pixels
    int zoom = 0;                 // where it is
    double top_zoom_pixels = -1;  // the largest at top_zoom, in chart pixels
};
TilePlacement MeasureTilePlacement(const TileChart& chart, const std::vector<ReferencePoint>& points, int min_zoom,
                                   int top_zoom);

// Renders one tile into rgba (R,G,B,A; alpha 0 where no chart covers);
// false when no pixel is covered. layers are in drawing priority, the first
// that covers a pixel wins; grids[i] belongs to layers[i].
bool RenderTile(const std::vector<ChartLevel>& layers, const std::vector<const TileGrid*>& grids, uint8_t* rgba);

}  // namespace orvik_export
