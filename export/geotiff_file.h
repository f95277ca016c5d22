// A tiled, deflate-compressed GeoTIFF written band by band, and each band
// in parts of whole tiles, so that a chart never has to be in memory whole,
// however wide: palette indices with a colour table, or R,G,B. The
// georeference is either a projected plane with an affine map from pixels,
// or ground control points in WGS 84 latitude and longitude. Rows without
// data (a chart's unreadable lines) are marked in an internal mask, the
// second image of the file, one bit a pixel (GDAL's per-dataset mask).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/chart_plane.h"

namespace orvik_export {

struct GroundControlPoint {
    double col = 0, row = 0;  // chart pixel coordinates (pixel centres at integers)
    double lat = 0, lon = 0;  // WGS 84
};

struct GeoTiffGeoreference {
    bool projected = true;
    ChartPlane plane;  // projected: the plane and the pixel -> plane map
    Affine affine;
    std::vector<GroundControlPoint> gcps;  // otherwise
    std::string citation;
};

class GeoTiffFile {
public:
    static constexpr int kTileSize = 256;  // tile width and height; a band is this many rows

    GeoTiffFile();
    ~GeoTiffFile();
    GeoTiffFile(const GeoTiffFile&) = delete;
    GeoTiffFile& operator=(const GeoTiffFile&) = delete;

    // samples 1: palette indices; 3: R,G,B.
    bool Open(const std::string& path, int width, int height, int samples, std::string* error);
    // The next band: kTileSize rows (fewer for the last one), width * samples
    // bytes a row.
    bool WriteBand(const uint8_t* pixels, int rows, std::string* error);
    // Columns [x0, x0 + columns) of the next band, in order from column 0:
    // x0 and columns whole tiles (the last part ends at the width),
    // columns * samples bytes a row. The band is done when a part reaches
    // the width.
    bool WriteBandPart(const uint8_t* pixels, int x0, int columns, int rows, std::string* error);
    // Rows without data, in order: the mask marks them (none: no mask).
    void SetRowsWithoutData(const std::vector<int>& rows);
    // For palette files: the colours of the indices 0 .. count - 1.
    void SetPalette(const std::vector<std::array<uint8_t, 3>>& colours);
    // Writes the georeference and closes the file; false when any step failed.
    bool Finish(const GeoTiffGeoreference& georef, std::string* error);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    bool WriteMask(std::string* error);

    int m_width = 0, m_height = 0, m_samples = 1, m_next_row = 0, m_next_column = 0, m_band_rows = 0;
    std::vector<int> m_rows_without_data;
    std::vector<std::array<uint8_t, 3>> m_palette;
    std::vector<uint8_t> m_tile;
};

}  // namespace orvik_export
