// A Web Mercator tile set of one or more charts: for every tile of every
// zoom, each pixel maps WGS 84 -> chart pixel through the chart's own
// georeference and takes the chart's colour there (from a box-averaged
// reduction where the tile is coarser than the chart). Charts with the
// smaller scale number draw over the others; each keeps to its coverage.
// Tiles that no chart covers are not written; pixels of a chart's
// unreadable lines are no chart pixels (transparent).
//
// The pipeline, for each chart then each zoom from the highest down:
//   1. reductions: the chart read once in bands of BandRows() rows, each in
//      parts of at most kTileBandBytes, into its RasterPyramid (only when a
//      zoom is coarser than the chart; at most kPyramidBytes a chart);
//   2. for each row of tiles, batches of tiles (at most kBatchTiles, their
//      windows at most kBatchWindowBytes): the tiles' grids (on the worker
//      threads), one window of chart pixels a chart for the batch where it
//      samples the chart itself, the union of its tiles' (on the calling
//      thread, which alone reads charts),
//      then drawing and encoding (worker threads), then the inserts in
//      order (calling thread).
// So memory follows the work in flight and the reductions, never the width
// a chart claims.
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

struct TileSetOptions {
    int min_zoom = 0, max_zoom = 0;
    TileFormat format = TileFormat::kPng;
    // The conversions and the encoding share these threads; null: the
    // calling thread alone.
    WorkerThreads* threads = nullptr;
    // Called on the calling thread after each row of tiles.
    std::function<void(long done, long total)> progress;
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
};

// The bounds on memory: a band of chart rows read for the reductions; one
// tile's window of chart pixels; the windows of a batch of tiles; the
// reductions of one chart (a chart whose reductions would take more is
// refused: tiled from a zoom as fine as the chart it needs none).
constexpr size_t kTileBandBytes = size_t{64} << 20;
constexpr size_t kTileWindowBytes = size_t{16} << 20;
constexpr size_t kBatchWindowBytes = size_t{64} << 20;
constexpr int kBatchTiles = 256;
constexpr size_t kPyramidBytes = size_t{512} << 20;

// The number of tiles of zooms min_zoom .. max_zoom that meet some chart's
// box (what WriteTileSet visits), counted without listing them.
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

// Writes the tiles into file (whose transaction the caller commits).
bool WriteTileSet(const std::vector<TileChart*>& charts, const TileSetOptions& options, MbtilesFile& file,
                  TileSetResult* result, std::string* error);

class RasterPyramid;
class CoverageIndex;

// One chart as a tile draws it: the reduction in use and where its pixels
// are (a window of chart pixels for level 0, the pyramid above), its
// coverage and its rows without data.
struct ChartLevel {
    const TileChart* chart = nullptr;
    int level = 0;
    const RasterPyramid* pyramid = nullptr;
    const CoverageIndex* coverage = nullptr;   // null: the whole raster
    const uint8_t* unreadable_rows = nullptr;  // one a chart row (null: none)
    // Level 0: columns window_x .. + window_columns of rows window_first ..
    // + window_rows, R,G,B.
    const uint8_t* window = nullptr;
    int window_x = 0, window_columns = 0;
    int window_first = 0, window_rows = 0;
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

// Renders one tile into rgba (R,G,B,A; alpha 0 where no chart covers);
// false when no pixel is covered. layers are in drawing priority, the first
// that covers a pixel wins; grids[i] belongs to layers[i].
bool RenderTile(const std::vector<ChartLevel>& layers, const std::vector<const TileGrid*>& grids, uint8_t* rgba);

}  // namespace orvik_export
