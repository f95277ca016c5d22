#include "export/raster_pyramid.h"

#include <algorithm>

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
    }
}

void RasterPyramid::AddRows(const uint8_t* rgb, int rows) {
    // Each level sums its blocks straight from the chart's pixels, so that
    // no rounding of a finer level carries into a coarser one.
    std::vector<uint32_t> sums;
    for (int k = 1; k <= m_max_level; k++) {
        Level& l = m_levels[k];
        const int block = 1 << k;
        for (int by = 0; by * block < rows; by++) {
            const int y0 = by * block, y1 = std::min(rows, y0 + block);
            const int out_row = (m_next_row + y0) / block;
            if (out_row >= l.height) break;
            sums.assign(static_cast<size_t>(l.width) * 3, 0);
            for (int y = y0; y < y1; y++) {
                const uint8_t* row = rgb + static_cast<size_t>(y) * m_width * 3;
                for (int x = 0; x < m_width; x++) {
                    uint32_t* s = &sums[static_cast<size_t>(x >> k) * 3];
                    s[0] += row[3 * x];
                    s[1] += row[3 * x + 1];
                    s[2] += row[3 * x + 2];
                }
            }
            uint8_t* out = &l.rgb[static_cast<size_t>(out_row) * l.width * 3];
            const int h = y1 - y0;
            for (int bx = 0; bx < l.width; bx++) {
                const int w = std::min(block, m_width - bx * block);
                const uint32_t n = static_cast<uint32_t>(w * h);
                for (int c = 0; c < 3; c++) out[3 * bx + c] = static_cast<uint8_t>((sums[3 * bx + c] + n / 2) / n);
            }
        }
    }
    m_next_row += rows;
}

}  // namespace orvik_export
