/*
 * Reduces a raster to all its coarser levels in one pass, as its rows arrive. Start must come
 * first, since it sizes the levels the other methods index. AddRows numbers the bands itself and
 * passes each to AddPart, which averages the pixels straight into every level; a caller of AddPart
 * names the band, and the running number does not move.
 */
#include "export/raster_pyramid.h"

#include <algorithm>
#include <cstring>

#include "render/box_average.h"

namespace orvik_export {

void RasterPyramid::Start(int width, int height, int max_level) {
    m_width = width;
    m_height = height;
    m_max_level = max_level;
    m_next_band = 0;
    m_bytes = 0;
    m_levels.assign(max_level + 1, Level{});
    for (int k = 1; k <= max_level; k++) {
        Level& l = m_levels[k];
        const int block = 1 << k;
        // Rounds up, so that a partly filled last block still counts: at level 3, a width of 1001
        // gives 126 blocks, 1000 gives 125.
        l.width = (width + block - 1) / block;
        l.height = (height + block - 1) / block;
        l.bands.assign(static_cast<size_t>(Bands()), {});
        l.without_data.assign(static_cast<size_t>(l.height), 0);
        l.box_start.resize(static_cast<size_t>(l.width));
        for (int bx = 0; bx < l.width; bx++) l.box_start[static_cast<size_t>(bx)] = bx * block;
    }
}

size_t RasterPyramid::BandBytes() const {
    size_t bytes = 0;
    for (int k = 1; k <= m_max_level; k++)
        bytes += static_cast<size_t>(BandRows() >> k) * static_cast<size_t>(m_levels[k].width) * 3;
    // Counts the last band at full height too, as AddPart allocates it.
    return bytes;
}

void RasterPyramid::AddRows(const uint8_t* rgb, int rows) { AddPart(m_next_band++, rgb, 0, m_width, rows); }

void RasterPyramid::AddPart(int band, const uint8_t* rgb, int x0, int columns, int rows) {
    // Each level is made from the chart's own pixels, so that no rounding of
    // a finer level carries into a coarser one.
    const size_t row_bytes = static_cast<size_t>(columns) * 3;
    const int band_first = band * BandRows();
    for (int k = 1; k <= m_max_level; k++) {
        Level& l = m_levels[k];
        const int block = 1 << k;
        const int band_rows = BandRows() >> k;
        std::vector<uint8_t>& out = l.bands[static_cast<size_t>(band)];
        // The first part to arrive allocates the whole band, and later parts fill in their own
        // columns. The bytes are therefore counted once a band.
        if (out.empty()) {
            out.assign(static_cast<size_t>(band_rows) * l.width * 3, 0);
            m_bytes += out.size();
        }
        // The part's blocks, their first columns counted from the part.
        const int first_block = x0 / block, end_block = std::min(l.width, (x0 + columns + block - 1) / block);
        const BoxRow geometry{l.box_start.data(), first_block, end_block, block, m_width - 1};
        for (int y0 = 0; y0 < rows; y0 += block) {
            const int out_row = y0 / block;
            if (band_first / block + out_row >= l.height) break;
            const int h = std::min(block, rows - y0);
            const uint8_t* source = rgb + static_cast<size_t>(y0) * row_bytes;
            // Only the last blocks of a short band come here. With 5 rows and blocks of 4, the
            // second block has h = 1, and its single row is copied three times.
            if (h < block) {
                m_padded.resize(row_bytes * block);
                std::memcpy(m_padded.data(), source, row_bytes * h);
                for (int r = h; r < block; r++)
                    std::memcpy(&m_padded[row_bytes * r], source + row_bytes * (h - 1), row_bytes);
                source = m_padded.data();
            }
            AverageBoxRow(geometry, source, row_bytes, x0,
                          &out[(static_cast<size_t>(out_row) * l.width + first_block) * 3]);
        }
    }
}

void RasterPyramid::MarkRowWithoutData(int row) {
    for (int k = 1; k <= m_max_level; k++) {
        Level& l = m_levels[k];
        // The shift divides by the block size: raster row 13 marks row 6 of level 1, row 3 of
        // level 2 and row 1 of level 3.
        if ((row >> k) < l.height) l.without_data[static_cast<size_t>(row >> k)] = 1;
    }
}

}  // namespace orvik_export
