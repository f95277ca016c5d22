// One tile drawn from the charts that meet it, on any thread, with memory
// bounded: the chart pixels under the tile read for it alone, the bands of
// reductions it needs taken from a cache of bounded bytes (built on first
// use, the least recently used let go). The same grids, reductions and
// drawing as WriteTileSet, so a tile drawn here has the bytes of the same
// tile in a tile set made from the same charts, zooms and format; this is
// what `orvik serve` draws with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/reduction_cache.h"
#include "export/tile_chart.h"
#include "export/tile_encoding.h"

namespace orvik_export {

class CoverageIndex;

struct TileDrawChart {
    const TileChart* chart = nullptr;
    const CoverageIndex* coverage = nullptr;  // null: the whole raster
    // The highest zoom it is drawn at (TopZoom).
    int top_zoom = 1 << 30;
    // The deepest reduction it is drawn with (ReductionLevel at the lowest
    // zoom): a set of reductions holds every level to it, from one read.
    int deepest_level = 0;
    // R,G,B of a rectangle within the raster, with its unreadable rows;
    // called from several threads at once (the caller serialises what must
    // be). False when the pixels cannot be had at all.
    std::function<bool(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable)> read;
    // Names the chart (and its colours) in the cache: two charts, or one in
    // two colour schemes, never share one.
    uint64_t id = 0;
};

enum class DrawnTile { kTile, kEmpty, kFailed };

class TileDrawer {
public:
    // The cache of reductions takes at most reduction_bytes beyond the
    // bands in use; a band is built from reads of at most read_bytes.
    TileDrawer(size_t reduction_bytes, size_t read_bytes) : m_cache(reduction_bytes), m_read_bytes(read_bytes) {}

    // Tile (z, x, y) of the charts, the first drawing over the later ones
    // (the caller orders them by scale), encoded in format. kEmpty when no
    // chart pixel falls in the tile; kFailed with *error set when a chart's
    // pixels cannot be read or the encoder fails. Thread-safe.
    DrawnTile Draw(const std::vector<TileDrawChart>& charts, int z, long x, long y, TileFormat format,
                   std::vector<uint8_t>* encoded, std::string* error);

    const ReductionCache& cache() const { return m_cache; }

private:
    ReductionCache m_cache;
    size_t m_read_bytes;
};

}  // namespace orvik_export
