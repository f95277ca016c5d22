// What the tile maker needs of one chart: its georeference (WGS 84 to chart
// pixel), its raster by rows, where it lies and its coverage. The loading
// program implements it over the plug-in; tests implement it over a picture.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvik_export {

class TileChart {
public:
    virtual ~TileChart() = default;

    // The chart pixel (pixel centres at integers) of a WGS 84 position, lon
    // within [-180, 180]. Called from several threads at once.
    virtual void ChartPixel(double lat, double lon, double* x, double* y) const = 0;
    // R,G,B of columns [x, x + columns) of rows [y, y + rows), within the
    // raster, 3 * columns bytes a row. A row whose line cannot be read is
    // zeroed and unreadable[r] set to 1 (0 for the others). Called from
    // one thread only.
    virtual void ReadRect(int x, int y, int columns, int rows, uint8_t* rgb, uint8_t* unreadable) = 0;

    std::string name;  // for messages
    int width = 0, height = 0;
    int scale = 0;  // 1:scale; the smaller number draws over the others
    // Ground metres of one chart pixel at the chart's centre.
    double pixel_metres = 1;
    double centre_lat = 0, centre_lon = 0;
    // WGS 84 box; east may exceed 180 for a chart across that meridian.
    double south = 0, west = 0, north = 0, east = 0;
    // The coverage polygon as chart pixels; empty: the whole raster.
    std::vector<std::pair<double, double>> coverage;
};

}  // namespace orvik_export
