#include "serve/tile_drawing.h"

#include <algorithm>
#include <cmath>

#include "export/tile_set.h"
#include "export/web_mercator.h"

namespace orvik_serve {

using orvik_export::ChartLevel;
using orvik_export::RasterPyramid;
using orvik_export::TileChart;
using orvik_export::TileGrid;

int DeepestReduction(const TileChart& chart, int min_zoom) { return orvik_export::ReductionLevel(chart, min_zoom); }

std::shared_ptr<const RasterPyramid> BuildReductions(const TileChart& c, int max_level, const ReadRows& read_rows,
                                                     std::string* error) {
    // As the tile set builds them: one pass over the chart's rows.
    auto pyramid = std::make_shared<RasterPyramid>();
    pyramid->Start(c.width, c.height, max_level);
    if (pyramid->max_level() == 0) return pyramid;
    std::vector<uint8_t> band(static_cast<size_t>(c.width) * pyramid->BandRows() * 3);
    for (int y = 0; y < c.height; y += pyramid->BandRows()) {
        const int rows = std::min(pyramid->BandRows(), c.height - y);
        if (!read_rows(0, y, c.width, rows, band.data())) {
            *error = "the chart's pixels could not be read";
            return nullptr;
        }
        pyramid->AddRows(band.data(), rows);
    }
    return pyramid;
}

DrawnTile DrawTile(const std::vector<TileSource>& sources, int z, long x, long y, orvik_export::TileFormat format,
                   std::vector<uint8_t>* encoded, std::string* error) {
    const size_t n = sources.size();
    std::vector<TileGrid> grids(n);
    std::vector<const TileGrid*> grid_of(n);
    std::vector<ChartLevel> layers(n);
    std::vector<std::shared_ptr<const RasterPyramid>> reductions(n);
    std::vector<std::vector<uint8_t>> windows(n);
    bool any = false;
    for (size_t i = 0; i < n; i++) {
        const TileChart& c = *sources[i].chart;
        orvik_export::ComputeTileGrid(c, z, static_cast<int>(x), static_cast<int>(y), &grids[i]);
        grid_of[i] = &grids[i];
        layers[i].chart = &c;
        layers[i].coverage = sources[i].coverage;
        if (z > sources[i].top_zoom) grids[i].touches = false;
        if (!grids[i].touches) continue;
        any = true;
        const int level = orvik_export::ReductionLevel(c, z);
        if (level > 0) {
            reductions[i] = sources[i].reductions(error);
            if (!reductions[i]) return DrawnTile::kFailed;
            layers[i].pyramid = reductions[i].get();
            layers[i].level = std::min(level, reductions[i]->max_level());
        }
        if (layers[i].level != 0) continue;
        // The chart pixels under the tile, with the tile set's margin.
        int left = 0, first = 0, width = 0, rows = 0;
        if (!orvik_export::TileWindow(c, grids[i], &left, &first, &width, &rows)) continue;
        windows[i].resize(static_cast<size_t>(rows) * width * 3);
        if (!sources[i].read_rows(left, first, width, rows, windows[i].data())) {
            *error = "the chart's pixels could not be read";
            return DrawnTile::kFailed;
        }
        layers[i].window = windows[i].data();
        layers[i].window_x = left;
        layers[i].window_columns = width;
        layers[i].window_first = first;
        layers[i].window_rows = rows;
    }
    if (!any) return DrawnTile::kEmpty;
    std::vector<uint8_t> rgba(static_cast<size_t>(orvik_export::kTileSize) * orvik_export::kTileSize * 4);
    if (!orvik_export::RenderTile(layers, grid_of, rgba.data())) return DrawnTile::kEmpty;
    if (!orvik_export::EncodeTile(format, rgba.data(), orvik_export::kTileSize, orvik_export::kTileSize, encoded, error))
        return DrawnTile::kFailed;
    return DrawnTile::kTile;
}

}  // namespace orvik_serve
