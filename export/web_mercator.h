// Web Mercator (EPSG:3857) tile arithmetic: 256 x 256 tiles, zoom z has
// 2^z tiles a side, tile y counted from the north edge (the MBTiles file
// stores rows counted from the south).
#pragma once

namespace orvik_export {

constexpr int kTileSize = 256;
// The latitude at which the square Web Mercator world ends.
constexpr double kWebMercatorMaxLat = 85.0511287798066;
// Earth radius of the Web Mercator sphere.
constexpr double kWebMercatorRadius = 6378137.0;

// Global pixel coordinates at zoom z: 0 at the west / north edge of the
// world, kTileSize * 2^z at the east / south edge. Latitudes are clamped to
// the square world.
double LonToWorldX(double lon, int zoom);
double LatToWorldY(double lat, int zoom);
double WorldXToLon(double x, int zoom);
double WorldYToLat(double y, int zoom);

// The MBTiles row of tile y at zoom z (rows counted from the south).
int TmsRow(int y, int zoom);

// Ground metres a tile pixel covers at latitude lat and zoom z.
double TilePixelMetres(double lat, int zoom);

// The first zoom whose tile pixel at latitude lat covers at most
// chart_pixel_metres of ground (capped at max_zoom).
int FinestZoomFor(double lat, double chart_pixel_metres, int max_zoom = 24);

// Tiles of zoom z that a latitude/longitude box touches, inclusive ranges.
// west may exceed east for a box that crosses 180 degrees: then the range
// wraps (x_first > x_last).
struct TileRange {
    int x_first = 0, x_last = -1;
    int y_first = 0, y_last = -1;
};
TileRange TilesCovering(double south, double west, double north, double east, int zoom);

}  // namespace orvik_export
