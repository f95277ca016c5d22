// One tile drawn from the charts that meet it, by the tile maker's one-tile
// drawing (export/tile_drawer.h: the tile's georeference grid, bands of the
// chart's box-averaged reductions from a cache of bounded bytes, the tile's
// pixels), so that a served tile has the bytes of the same tile in an
// MBTiles file made from the same charts, scheme and format. This file is
// the server's one adapter over that code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/coverage_index.h"
#include "export/tile_chart.h"
#include "export/tile_drawer.h"
#include "export/tile_encoding.h"

namespace orvik_serve {

// R,G,B of count columns from left of count rows from first, in the
// tile's colour scheme; called from any thread (the chart serialises its
// reads).
using ReadRows = std::function<bool(int left, int first, int columns, int rows, uint8_t* rgb)>;

struct TileSource {
    const orvik_export::TileChart* chart = nullptr;
    const orvik_export::CoverageIndex* coverage = nullptr;  // null: the whole raster
    ReadRows read_rows;
    // The highest zoom the chart is drawn at (orvik_export::TopZoom, as
    // `orvik tiles` chooses it for the same charts and zooms).
    int top_zoom = 1 << 30;
    // DeepestReduction for the server's lowest zoom.
    int deepest_level = 0;
    // Names the chart in its colour scheme in the drawer's cache of
    // reductions: never the same for two charts or schemes.
    uint64_t id = 0;
};

// The bytes the server's reductions keep, for every chart and scheme
// together (beyond the bands of the tiles being drawn).
constexpr size_t kServeReductionBytes = size_t{256} << 20;

// The deepest reduction a chart needs for tiles from min_zoom on, as
// `orvik tiles` chooses it for the same lowest zoom.
int DeepestReduction(const orvik_export::TileChart& chart, int min_zoom);

enum class DrawnTile { kTile, kEmpty, kFailed };

// Tile (z, x, y) of the sources, the first drawing over the later ones
// (the caller orders them by scale), encoded in format, by the tile maker's
// one-tile drawing (export/tile_drawer.h) through drawer, whose cache of
// reductions the server keeps for its life (kServeReductionBytes): bands of
// charts replaced or no longer asked for are the first to go. kEmpty when no
// chart pixel falls in the tile; kFailed with *error set when a chart's
// pixels cannot be read or the encoder fails.
DrawnTile DrawTile(orvik_export::TileDrawer& drawer, const std::vector<TileSource>& sources, int z, long x, long y,
                   orvik_export::TileFormat format, std::vector<uint8_t>* encoded, std::string* error);

}  // namespace orvik_serve
