// Box-averaged reductions of a chart raster, for tiles coarser than the
// chart: level k holds the mean of each 2^k x 2^k block of chart pixels,
// made by the chart's own box average (render/box_average.h), so that a
// tile averages as the chart's view does when it reduces: each byte the sum
// over the block divided by its pixel count, truncated. A block that the
// raster ends in takes the raster's last column again for the columns past
// it, as the view does, and its last row again for the rows past it (the
// view would take black rows there; a tile keeps the chart's colours to
// its edge). Level 0, the chart itself, is not kept: the tile maker reads a
// window of its rows for each tile.
//
// The raster comes in bands of BandRows() rows, each in parts of whole
// blocks of the deepest level, so that no buffer follows the chart's whole
// width. A band that is never given (its lines all unreadable) takes no
// memory, and its blocks have no data; so has every block that holds a row
// marked without data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvik_export {

class RasterPyramid {
public:
    // Levels 1 .. max_level of a width x height R,G,B raster.
    void Start(int width, int height, int max_level);
    // The next rows of the raster, in order, whole width. Every call but
    // the last brings BandRows() rows.
    void AddRows(const uint8_t* rgb, int rows);
    // Columns [x0, x0 + columns) of band `band` (rows band * BandRows() on,
    // `rows` of them), columns * 3 bytes a row; x0 and columns multiples of
    // BandRows() (the last part ends at the width).
    void AddPart(int band, const uint8_t* rgb, int x0, int columns, int rows);
    // A raster row without data: every block that holds it has none.
    void MarkRowWithoutData(int row);
    // Rows to hand AddRows at a time.
    int BandRows() const { return 1 << m_max_level; }
    int Bands() const { return (m_height + BandRows() - 1) / BandRows(); }
    int max_level() const { return m_max_level; }
    // The bytes a band takes once given, and all those given so far.
    size_t BandBytes() const;
    size_t bytes() const { return m_bytes; }

    int LevelWidth(int level) const { return m_levels[level].width; }
    int LevelHeight(int level) const { return m_levels[level].height; }
    // R,G,B of block (ix, iy) of level 1 .. max_level, null where it has no
    // data; the caller keeps within the level.
    const uint8_t* Pixel(int level, int ix, int iy) const {
        const Level& l = m_levels[level];
        if (l.without_data[static_cast<size_t>(iy)]) return nullptr;
        const int shift = m_max_level - level;
        const std::vector<uint8_t>& band = l.bands[static_cast<size_t>(iy >> shift)];
        if (band.empty()) return nullptr;
        return &band[(static_cast<size_t>(iy & ((1 << shift) - 1)) * l.width + ix) * 3];
    }

private:
    struct Level {
        int width = 0, height = 0;
        std::vector<std::vector<uint8_t>> bands;  // BandRows() >> k rows each; empty: never given
        std::vector<uint8_t> without_data;        // one a row of the level
        std::vector<int> box_start;               // first chart column of each block
    };
    int m_width = 0, m_height = 0, m_max_level = 0, m_next_band = 0;
    size_t m_bytes = 0;
    std::vector<Level> m_levels;
    std::vector<uint8_t> m_padded;  // a last block's rows, its last row repeated
};

}  // namespace orvik_export
