// Pixels of any chart rectangle, the parts outside the chart black.
#include <cstdint>
#include <cstring>

#include "render/chart_view.h"

// Each sampled row is split into a black left margin, chart pixels and a black right margin, so
// only columns inside the chart are decoded. The result is true in every case, an empty rectangle
// included, which leaves out untouched.
bool ChartView::GetRectPixels(const wxRect& rect, unsigned char* out, int step) {
    if (rect.width <= 0 || rect.height <= 0 || step < 1) return true;
    const size_t row_bytes = static_cast<size_t>(3) * static_cast<size_t>(rect.width);
    // Edges are 64-bit because x plus width can exceed an int.
    const int64_t left = rect.x;
    const int64_t right = left + rect.width;  // exclusive
    for (int64_t y = rect.y; y < static_cast<int64_t>(rect.y) + rect.height; y += step) {
        // Rows keep their full-size offset whatever the step: with step 4, rows 0, 4 and 8 are
        // written and those between keep what out held.
        unsigned char* row = out + row_bytes * static_cast<size_t>(y - rect.y);
        if (y < 0 || y >= m_raster.Height()) {
            memset(row, 0, row_bytes);
        } else if (left < 0) {
            if (right < 0) {
                memset(row, 0, row_bytes);
                continue;
            }
            // Chart column 0 lands on a sampled pixel.
            const int64_t pad = (left % step) - left;
            // The remainder takes the sign of left: at left −10 and step 4, pad is −2 + 10 = 8, a
            // multiple of the step.
            memset(row, 0, static_cast<size_t>(3 * pad));
            DecodeScanLine(row + 3 * pad, static_cast<int>(y), 0, static_cast<int>(right < m_raster.Width() ? right : m_raster.Width()),
                           step);
            const int64_t after = pad + m_raster.Width();
            if (after < rect.width) memset(row + 3 * after, 0, static_cast<size_t>(3 * (rect.width - after)));
        } else if (right > m_raster.Width()) {
            if (left > m_raster.Width()) {
                memset(row, 0, row_bytes);
                continue;
            }
            DecodeScanLine(row, static_cast<int>(y), static_cast<int>(left), m_raster.Width(), step);
            memset(row + 3 * (m_raster.Width() - left), 0, static_cast<size_t>(3 * (right - m_raster.Width())));
        } else {
            DecodeScanLine(row, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), step);
        }
    }
    return true;
}
