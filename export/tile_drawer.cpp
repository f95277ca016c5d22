/*
 * Draws one map tile from a list of charts and encodes it. For each chart that meets the tile,
 * Draw computes a grid and gathers source pixels: reduction bands from the shared cache when the
 * tile is coarser than the chart, otherwise a window of chart pixels read for this tile alone.
 * RenderTile combines the gathered layers into R,G,B,A, which EncodeTile turns into the requested
 * format.
 */
#include "export/tile_drawer.h"

#include <algorithm>
#include <memory>

#include "export/tile_set.h"
#include "export/web_mercator.h"

namespace orvik_export {

DrawnTile TileDrawer::Draw(const std::vector<TileDrawChart>& charts, int z, long x, long y, TileFormat format,
                           std::vector<uint8_t>* encoded, std::string* error) {
    const size_t n = charts.size();
    // The outer vectors here get their full size at once, because the layers keep raw pointers
    // into them and a later growth would leave those dangling.
    std::vector<TileGrid> grids(n);
    std::vector<const TileGrid*> grid_of;
    std::vector<ChartLevel> layers;
    // Holds a share in each set until the tile is rendered; the cache may evict it meanwhile, and
    // bands points into it.
    std::vector<std::vector<std::shared_ptr<const ReductionSet>>> held(n);
    std::vector<std::vector<const ReductionBand*>> bands(n);
    std::vector<std::vector<uint8_t>> windows(n), flags(n);
    for (size_t i = 0; i < n; i++) {
        const TileDrawChart& d = charts[i];
        const TileChart& c = *d.chart;
        // Only the charts whose tiles these are.
        if (z > d.top_zoom || !TileMeetsChart(c, z, static_cast<int>(x), static_cast<int>(y))) continue;
        ComputeTileGrid(c, z, static_cast<int>(x), static_cast<int>(y), &grids[i]);
        if (!grids[i].touches) continue;
        ChartLevel l;
        l.chart = &c;
        l.coverage = d.coverage;
        l.level = ReductionLevel(c, z);
        if (l.level > 0) {
            int first = 0, count = 0;
            if (!BandsForGrid(c, l.level, grids[i], &first, &count)) continue;
            bool failed = false;
            // Sets are built to the chart's deepest level, so tiles of several zooms share them:
            // with deepest_level 3, a tile needing level 1 uses the same set as one needing level
            // 3.
            const int deep = std::max(d.deepest_level, l.level);
            for (int b = first; b < first + count; b++) {
                auto band = m_cache.Get(ReductionCache::KeyOf(d.id, deep, b), [&] {
                    return BuildReductionSet(
                        c.width, c.height, deep, b,
                        [&](int rx, int ry, int w, int h, uint8_t* rgb, uint8_t* f) {
                            if (!d.read(rx, ry, w, h, rgb, f)) failed = true;
                        },
                        m_read_bytes);
                });
                if (failed) {
                    *error = "the chart's pixels could not be read";
                    return DrawnTile::kFailed;
                }
                bands[i].push_back(&band->levels[static_cast<size_t>(l.level)]);
                held[i].push_back(std::move(band));
            }
            // Taken only after the loop, since push_back may move the array.
            l.bands = bands[i].data();
            l.first_band = first;
            l.band_count = count;
        } else {
            int left = 0, top = 0, w = 0, h = 0;
            if (!TileWindow(c, grids[i], &left, &top, &w, &h)) continue;
            windows[i].resize(static_cast<size_t>(w) * h * 3);
            flags[i].assign(static_cast<size_t>(h), 0);
            if (!d.read(left, top, w, h, windows[i].data(), flags[i].data())) {
                *error = "the chart's pixels could not be read";
                return DrawnTile::kFailed;
            }
            l.window = windows[i].data();
            l.window_unreadable = flags[i].data();
            l.window_x = left;
            l.window_columns = w;
            l.window_first = top;
            l.window_rows = h;
        }
        // Both lists grow together, so a layer and its grid share an index; a skipped chart is in
        // neither.
        layers.push_back(l);
        grid_of.push_back(&grids[i]);
    }
    if (layers.empty()) return DrawnTile::kEmpty;
    std::vector<uint8_t> rgba(static_cast<size_t>(kTileSize) * kTileSize * 4);
    // False here means an empty tile, not a failure.
    if (!RenderTile(layers, grid_of, rgba.data())) return DrawnTile::kEmpty;
    if (!EncodeTile(format, rgba.data(), kTileSize, kTileSize, encoded, error)) return DrawnTile::kFailed;
    return DrawnTile::kTile;
}

}  // namespace orvik_export
