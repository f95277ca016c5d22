// One tile drawn from the charts that meet it, by the code `orvik tiles`
// draws with (export/tile_set.h: the tile's georeference grid, the chart's
// box-averaged reductions, the tile's pixels; export/tile_encoding.h), so
// that a served tile has the bytes of the same tile in an MBTiles file made
// from the same charts, scheme and format. This file is the server's one
// adapter over that code: it is what changes when a one-tile drawing
// function takes its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/coverage_index.h"
#include "export/raster_pyramid.h"
#include "export/tile_chart.h"
#include "export/tile_encoding.h"

namespace orvik_serve {

// R,G,B of count columns from left of count rows from first, in the
// tile's colour scheme; called from any thread (the chart serialises its
// reads).
using ReadRows = std::function<bool(int left, int first, int columns, int rows, uint8_t* rgb)>;

// The reductions of a chart a tile needs, built on first use and shared.
using Reductions = std::function<std::shared_ptr<const orvik_export::RasterPyramid>(std::string* error)>;

struct TileSource {
    const orvik_export::TileChart* chart = nullptr;
    const orvik_export::CoverageIndex* coverage = nullptr;  // null: the whole raster
    ReadRows read_rows;
    Reductions reductions;
    // The highest zoom the chart is drawn at (orvik_export::TopZoom, as
    // `orvik tiles` chooses it for the same charts and zooms).
    int top_zoom = 1 << 30;
};

// The deepest reduction a chart needs for tiles from min_zoom on, as
// `orvik tiles` chooses it for the same lowest zoom.
int DeepestReduction(const orvik_export::TileChart& chart, int min_zoom);

// The reductions 1 .. max_level of a chart, read in bands of 2^max_level
// rows.
std::shared_ptr<const orvik_export::RasterPyramid> BuildReductions(const orvik_export::TileChart& chart, int max_level,
                                                                   const ReadRows& read_rows, std::string* error);

enum class DrawnTile { kTile, kEmpty, kFailed };

// Tile (z, x, y) of the sources, the first drawing over the later ones
// (the caller orders them by scale), encoded in format. kEmpty when no
// chart pixel falls in the tile; kFailed with *error set when a chart's
// pixels cannot be read or the encoder fails.
DrawnTile DrawTile(const std::vector<TileSource>& sources, int z, long x, long y, orvik_export::TileFormat format,
                   std::vector<uint8_t>* encoded, std::string* error);

}  // namespace orvik_serve
