#include "export/raster_pyramid.h"

#include <algorithm>
#include <cstring>

#include "render/box_average.h"

namespace orvik_export {

void RasterPyramid::Start(int width, int height, int max_level) {
    m_width = width;
    m_height = height;
    m_max_level = max_level;
    m_next_row = 0;
    m_levels.assign(max_level + 1, Level{});
    for (int k = 1; k <= max_level; k++) {
        Level& l = m_levels[k];
        const int block = 1 << k;
        l.width = (width + block - 1) / block;
        l.height = (height + block - 1) / block;
        l.rgb.assign(static_cast<size_t>(l.width) * l.height * 3, 0);
        l.box_start.resize(static_cast<size_t>(l.width));
        for (int bx = 0; bx < l.width; bx++) l.box_start[static_cast<size_t>(bx)] = bx * block;
    }
}

void RasterPyramid::AddRows(const uint8_t* rgb, int rows) {
    // Each level is made from the chart's own pixels, so that no rounding of
    // a finer level carries into a coarser one.
    const size_t row_bytes = static_cast<size_t>(m_width) * 3;
    for (int k = 1; k <= m_max_level; k++) {
        Level& l = m_levels[k];
        const int block = 1 << k;
        const BoxRow geometry{l.box_start.data(), 0, l.width, block, m_width - 1};
        for (int y0 = 0; y0 < rows; y0 += block) {
            const int out_row = (m_next_row + y0) / block;
            if (out_row >= l.height) break;
            const int h = std::min(block, rows - y0);
            const uint8_t* source = rgb + static_cast<size_t>(y0) * row_bytes;
            if (h < block) {
                m_padded.resize(row_bytes * block);
                std::memcpy(m_padded.data(), source, row_bytes * h);
                for (int r = h; r < block; r++)
                    std::memcpy(&m_padded[row_bytes * r], source + row_bytes * (h - 1), row_bytes);
                source = m_padded.data();
            }
            AverageBoxRow(geometry, source, row_bytes, 0, &l.rgb[static_cast<size_t>(out_row) * l.width * 3]);
        }
    }
    m_next_row += rows;
}

}  // namespace orvik_export
