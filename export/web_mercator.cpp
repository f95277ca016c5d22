/*
 * Converts between degrees and global pixels at a zoom, and builds tile ranges and zoom choices on
 * that. Each conversion scales by WorldSize, so pixel values from different zooms cannot be mixed.
 * The integer code shifts 1 by the zoom, which must therefore lie between 0 and 30.
 */
#include "export/web_mercator.h"

#include <algorithm>
#include <cmath>

#include "georef/wgs84.h"

namespace orvik_export {

namespace {
double WorldSize(int zoom) { return std::ldexp(static_cast<double>(kTileSize), zoom); }
}  // namespace

double LonToWorldX(double lon, int zoom) { return (lon + 180.0) / 360.0 * WorldSize(zoom); }

double LatToWorldY(double lat, int zoom) {
    // At a pole the logarithm below would run off towards infinity; the clamp keeps y between the
    // world's edges.
    lat = std::clamp(lat, -kWebMercatorMaxLat, kWebMercatorMaxLat);
    const double phi = lat * kPi / 180.0;
    return (1.0 - std::log(std::tan(kPi / 4 + phi / 2)) / kPi) / 2.0 * WorldSize(zoom);
}

double WorldXToLon(double x, int zoom) { return x / WorldSize(zoom) * 360.0 - 180.0; }

double WorldYToLat(double y, int zoom) {
    const double n = kPi * (1.0 - 2.0 * y / WorldSize(zoom));
    return std::atan(std::sinh(n)) * 180.0 / kPi;
}

int TmsRow(int y, int zoom) { return (1 << zoom) - 1 - y; }

double TilePixelMetres(double lat, int zoom) {
    return 2 * kPi * kWebMercatorRadius * std::cos(lat * kPi / 180.0) / WorldSize(zoom);
}

// Pixel size halves with each zoom: at the equator it is about 19.1 m at zoom 13 and 9.6 m at 14,
// so a 10 m chart pixel gives 14.
int FinestZoomFor(double lat, double chart_pixel_metres, int max_zoom) {
    for (int z = 0; z < max_zoom; z++)
        if (TilePixelMetres(lat, z) <= chart_pixel_metres) return z;
    return max_zoom;
}

TileRange TilesCovering(double south, double west, double north, double east, int zoom) {
    const int last = (1 << zoom) - 1;
    auto tile_x = [&](double lon) {
        return std::clamp(static_cast<int>(std::floor(LonToWorldX(lon, zoom) / kTileSize)), 0, last);
    };
    auto tile_y = [&](double lat) {
        return std::clamp(static_cast<int>(std::floor(LatToWorldY(lat, zoom) / kTileSize)), 0, last);
    };
    // The east and south edges belong to the tile before them.
    auto last_x = [&](double lon) {
        // An east edge at pixel 512 gives ceil(2) - 1 = 1, where floor would add tile 2.
        return std::clamp(static_cast<int>(std::ceil(LonToWorldX(lon, zoom) / kTileSize)) - 1, 0, last);
    };
    auto last_y = [&](double lat) {
        return std::clamp(static_cast<int>(std::ceil(LatToWorldY(lat, zoom) / kTileSize)) - 1, 0, last);
    };
    TileRange r;
    r.x_first = tile_x(west);
    r.x_last = last_x(east);
    r.y_first = tile_y(north);
    r.y_last = std::max(r.y_first, last_y(south));
    // A box of no width on a tile edge would end one tile before it starts; a box with west > east
    // must keep its reversed range.
    if (west <= east && r.x_last < r.x_first) r.x_last = r.x_first;
    return r;
}

}  // namespace orvik_export
