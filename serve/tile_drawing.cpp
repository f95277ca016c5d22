/*
 * Fits the server's tile sources to the export library's drawer. DrawTile copies each source, in
 * the order given, into the drawer's own chart type with a wrapped reader, then translates the
 * drawer's result into the server's enum.
 */
#include "serve/tile_drawing.h"

#include <algorithm>
#include <cmath>

#include "export/tile_drawer.h"
#include "export/tile_set.h"
#include "export/web_mercator.h"

namespace orvik_serve {

using orvik_export::ChartLevel;
using orvik_export::TileChart;
using orvik_export::TileGrid;

int DeepestReduction(const TileChart& chart, int min_zoom) { return orvik_export::ReductionLevel(chart, min_zoom); }

DrawnTile DrawTile(orvik_export::TileDrawer& drawer, const std::vector<TileSource>& sources, int z, long x, long y,
                   orvik_export::TileFormat format, std::vector<uint8_t>* encoded, std::string* error) {
    std::vector<orvik_export::TileDrawChart> charts;
    for (const TileSource& s : sources) {
        orvik_export::TileDrawChart d;
        d.chart = s.chart;
        d.coverage = s.coverage;
        d.top_zoom = s.top_zoom;
        d.deepest_level = s.deepest_level;
        d.id = s.id;
        // The lambda keeps its own copy of the reader, so it does not depend on the source.
        const ReadRows read = s.read_rows;
        d.read = [read](int left, int first, int columns, int rows, uint8_t* rgb, uint8_t* unreadable) {
            // The source's reader has no flags for single rows, so they are cleared and a failure
            // shows only in the return value.
            std::fill(unreadable, unreadable + rows, 0);
            return read(left, first, columns, rows, rgb);
        };
        charts.push_back(std::move(d));
    }
    switch (drawer.Draw(charts, z, x, y, format, encoded, error)) {
        case orvik_export::DrawnTile::kTile: return DrawnTile::kTile;
        case orvik_export::DrawnTile::kEmpty: return DrawnTile::kEmpty;
        case orvik_export::DrawnTile::kFailed: break;
    }
    // Reached by kFailed and by a value the switch does not name.
    return DrawnTile::kFailed;
}

}  // namespace orvik_serve
