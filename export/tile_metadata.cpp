/*
 * Works out which tiles a longitude and latitude box covers, and turns bounds and centre into
 * metadata text. TileRectsOf yields rectangles of tile columns and rows, both ends included, which
 * RectsMeet and RectsHold then test. BoundsText and ParseBounds write and read the same four
 * numbers in the same order, and CentreOnTile asks the tile file which tile lies nearest to a
 * wanted centre.
 */
#include "export/tile_metadata.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/mbtiles_file.h"
#include "export/web_mercator.h"
#include "toolkit/geodesy.h"

namespace orvik_export {

std::vector<TileRect> TileRectsOf(const TileBounds& b, int zoom) {
    const double west = orvik_geodesy::WrapLongitude(b.west), east = orvik_geodesy::WrapLongitude(b.east);
    const TileRange r = TilesCovering(std::max(b.south, -kWebMercatorMaxLat), west,
                                      std::min(b.north, kWebMercatorMaxLat), east, zoom);
    if (r.y_first > r.y_last) return {};
    const int last = (1 << zoom) - 1;
    // Must come before the column tests: the two sides of a full turn wrap to the same meridian,
    // so the wrapped columns no longer tell its width.
    if (b.east - b.west >= 360) return {{0, last, r.y_first, r.y_last}};
    if (r.x_first <= r.x_last) return {{r.x_first, r.x_last, r.y_first, r.y_last}};
    // First column past the last means that the box crosses 180 degrees. At zoom 3, 170 to 190
    // wraps to 170 and -170, columns 7 and 0, giving the rectangles 7-7 and 0-0.
    return {{r.x_first, last, r.y_first, r.y_last}, {0, r.x_last, r.y_first, r.y_last}};
}

// Sharing a single tile is enough: columns 2-4 meet 4-6 but not 5-6. An empty list meets nothing.
bool RectsMeet(const std::vector<TileRect>& a, const std::vector<TileRect>& b) {
    for (const TileRect& p : a)
        for (const TileRect& q : b)
            if (p.x_first <= q.x_last && q.x_first <= p.x_last && p.y_first <= q.y_last && q.y_first <= p.y_last)
                return true;
    return false;
}

bool RectsHold(const std::vector<TileRect>& rects, int x, int y) {
    for (const TileRect& r : rects)
        if (x >= r.x_first && x <= r.x_last && y >= r.y_first && y <= r.y_last) return true;
    return false;
}

std::string CentreOnTile(MbtilesFile& file, const TileBounds& b, double lon, double lat, int zoom) {
    const int last = (1 << zoom) - 1;
    const double wx = LonToWorldX(lon, zoom) / kTileSize, wy = LatToWorldY(lat, zoom) / kTileSize;
    // Longitude 180 falls just past the last column (8 at zoom 3), so it is held to 7.
    const int x = std::min(last, std::max(0, static_cast<int>(std::floor(wx))));
    const int y = std::min(last, std::max(0, static_cast<int>(std::floor(wy))));
    int tx = x, ty = y;
    std::string error;
    // When the lookup fails, its error is dropped and the given centre stays, as it does when the
    // nearest tile is the one holding it.
    if (file.NearestTile(zoom, x, y, &tx, &ty, &error) && (tx != x || ty != y)) {
        // The middle of the part of that tile within the bounds.
        const double west = std::max(b.west, WorldXToLon(static_cast<double>(tx) * kTileSize, zoom));
        const double east = std::min(b.east, WorldXToLon((tx + 1.0) * kTileSize, zoom));
        // World y grows southwards, so ty is the tile's north edge and ty + 1 its south edge.
        const double north = std::min(b.north, WorldYToLat(static_cast<double>(ty) * kTileSize, zoom));
        const double south = std::max(b.south, WorldYToLat((ty + 1.0) * kTileSize, zoom));
        // A tile from 0 to 45 degrees in bounds from 10 to 60 gives (10 + 45) / 2 = 27.5. On an
        // axis where tile and bounds do not overlap, the middle of the whole tile is taken.
        lon = west <= east ? (west + east) / 2 : WorldXToLon((tx + 0.5) * kTileSize, zoom);
        lat = south <= north ? (south + north) / 2 : WorldYToLat((ty + 0.5) * kTileSize, zoom);
    }
    // Seven decimals of a degree are about a centimetre on the ground.
    return fmt::format("{:.7f},{:.7f},{}", lon, lat, zoom);
}

std::string BoundsText(const TileBounds& b) {
    return fmt::format("{:.7f},{:.7f},{:.7f},{:.7f}", b.west, b.south, b.east, b.north);
}

bool ParseBounds(const std::string& text, TileBounds* b) {
    char end = 0;
    // The %c catches trailing text: "1,2,3,4x" converts five items, not four, and is refused. The
    // finite checks are needed because %lf also reads "nan" and "inf". On false some fields of *b
    // may already be overwritten.
    return std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &b->west, &b->south, &b->east, &b->north, &end) == 4 &&
           std::isfinite(b->west) && std::isfinite(b->south) && std::isfinite(b->east) && std::isfinite(b->north);
}

}  // namespace orvik_export
