// Box-averaged reductions of a chart raster, for tiles coarser than the
// chart: level k holds the mean of each 2^k x 2^k block of chart pixels
// (the partial blocks at the right and bottom edges average what they hold).
// Level 0, the chart itself, is not kept: the tile maker reads a window of
// its rows at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvik_export {

class RasterPyramid {
public:
    // Levels 1 .. max_level of a width x height R,G,B raster.
    void Start(int width, int height, int max_level);
    // The next rows of the raster, in order. Every call but the last brings
    // a multiple of 2^max_level rows.
    void AddRows(const uint8_t* rgb, int rows);
    // Rows to hand AddRows at a time.
    int BandRows() const { return 1 << m_max_level; }
    int max_level() const { return m_max_level; }

    int LevelWidth(int level) const { return m_levels[level].width; }
    int LevelHeight(int level) const { return m_levels[level].height; }
    // R,G,B of block (ix, iy) of level 1 .. max_level; the caller keeps
    // within the level.
    const uint8_t* Pixel(int level, int ix, int iy) const {
        const Level& l = m_levels[level];
        return &l.rgb[(static_cast<size_t>(iy) * l.width + ix) * 3];
    }

private:
    struct Level {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
    };
    int m_width = 0, m_height = 0, m_max_level = 0, m_next_row = 0;
    std::vector<Level> m_levels;
};

}  // namespace orvik_export
