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
    std::vector<std::unique_ptr<uint8_t[]>> windows(n);
    bool any = false;
    for (size_t i = 0; i < n; i++) {
        const TileChart& c = *sources[i].chart;
        orvik_export::ComputeTileGrid(c, z, static_cast<int>(x), static_cast<int>(y), &grids[i]);
        grid_of[i] = &grids[i];
        layers[i].chart = &c;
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
        // The chart pixels under the tile, with the tile set's margin. The
        // window has the whole width the tile code indexes by, but only the
        // columns under the tile are read and written: the rest of it is
        // never touched (nor, for a large chart, given memory).
        const TileGrid& g = grids[i];
        const int first = std::max(0, static_cast<int>(std::floor(g.min_y + 0.5)) - 2);
        const int last = std::min(c.height - 1, static_cast<int>(std::floor(g.max_y + 0.5)) + 2);
        const auto columns = std::minmax_element(std::begin(g.x), std::end(g.x));
        const int left = std::max(0, static_cast<int>(std::floor(*columns.first + 0.5)) - 2);
        const int right = std::min(c.width - 1, static_cast<int>(std::floor(*columns.second + 0.5)) + 2);
        if (last < first || right < left) continue;
        const int rows = last - first + 1, width = right - left + 1;
        windows[i].reset(new uint8_t[static_cast<size_t>(rows) * c.width * 3]);
        std::vector<uint8_t> part(static_cast<size_t>(rows) * width * 3);
        if (!sources[i].read_rows(left, first, width, rows, part.data())) {
            *error = "the chart's pixels could not be read";
            return DrawnTile::kFailed;
        }
        for (int r = 0; r < rows; r++)
            std::copy_n(&part[static_cast<size_t>(r) * width * 3], static_cast<size_t>(width) * 3,
                        &windows[i][(static_cast<size_t>(r) * c.width + left) * 3]);
        layers[i].window = windows[i].get();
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
