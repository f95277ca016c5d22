// Box-averaged reductions of a chart raster, for tiles coarser than the
// chart: level k holds the mean of each 2^k x 2^k block of chart pixels,
// made by the chart's own box average (render/box_average.h), so that a
// tile averages as the chart's view does when it reduces: each byte the sum
// over the block divided by its pixel count, truncated. A block that the
// raster ends in takes the raster's last column again for the columns past
// it, as the view does, and its last row again for the rows past it (the
// view would take black rows there; a tile keeps the chart's colours to
// its edge). Level 0, the chart itself, is not kept: the tile maker reads a
// window of its rows at a time.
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
        std::vector<int> box_start;  // first chart column of each block
    };
    int m_width = 0, m_height = 0, m_max_level = 0, m_next_row = 0;
    std::vector<Level> m_levels;
    std::vector<uint8_t> m_padded;  // a last block's rows, its last row repeated
};

}  // namespace orvik_export
