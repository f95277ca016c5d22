// The metadata values of a tile set that follow from its tiles and charts:
// the centre on a tile that exists, the bounds' text, the revision.
#pragma once

#include <string>
#include <vector>

namespace orvik_export {

class MbtilesFile;

struct TileBounds {
    double west = 0, south = 0, east = 0, north = 0;
};

// The tiles of zoom that meet a box (east may pass 180): one rectangle, or
// two for a box across 180 degrees; y counted from the north.
struct TileRect {
    int x_first = 0, x_last = -1, y_first = 0, y_last = -1;
};
std::vector<TileRect> TileRectsOf(const TileBounds& bounds, int zoom);
bool RectsMeet(const std::vector<TileRect>& a, const std::vector<TileRect>& b);
bool RectsHold(const std::vector<TileRect>& rects, int x, int y);

// "lon,lat,zoom": (lon, lat), the middle of the bounds, where a tile of
// zoom is there,
// else the middle of the part within the bounds of the existing tile of
// zoom nearest to it (the bounds' middle of a set of charts far apart may
// lie between them, where a map opened there would show nothing).
std::string CentreOnTile(MbtilesFile& file, const TileBounds& bounds, double lon, double lat, int zoom);
std::string BoundsText(const TileBounds& bounds);
// False when text is no "left,bottom,right,top".
bool ParseBounds(const std::string& text, TileBounds* bounds);

}  // namespace orvik_export
