// Pixels of any chart rectangle, the parts outside the chart black, and the
// host's request for raw B,G,R pixels.
#include <cstdint>
#include <cstring>

#include "chart/chart_orvik.h"
#include "raster/line_cache_call.h"

bool ChartOrvik::GetRectPixels(const wxRect& rect, unsigned char* out, int step) {
    if (rect.width <= 0 || rect.height <= 0 || step < 1) return true;
    const size_t row_bytes = static_cast<size_t>(3) * static_cast<size_t>(rect.width);
    const int64_t left = rect.x;
    const int64_t right = left + rect.width;  // exclusive
    for (int64_t y = rect.y; y < static_cast<int64_t>(rect.y) + rect.height; y += step) {
        unsigned char* row = out + row_bytes * static_cast<size_t>(y - rect.y);
        if (y < 0 || y >= m_size_y) {
            memset(row, 0, row_bytes);
        } else if (left < 0) {
            if (right < 0) {
                memset(row, 0, row_bytes);
                continue;
            }
            // Chart column 0 lands on a sampled pixel.
            const int64_t pad = (left % step) - left;
            memset(row, 0, static_cast<size_t>(3 * pad));
            DecodeScanLine(row + 3 * pad, static_cast<int>(y), 0, static_cast<int>(right < m_size_x ? right : m_size_x),
                           step);
            const int64_t after = pad + m_size_x;
            if (after < rect.width) memset(row + 3 * after, 0, static_cast<size_t>(3 * (rect.width - after)));
        } else if (right > m_size_x) {
            if (left > m_size_x) {
                memset(row, 0, row_bytes);
                continue;
            }
            DecodeScanLine(row, static_cast<int>(y), static_cast<int>(left), m_size_x, step);
            memset(row + 3 * (m_size_x - left), 0, static_cast<size_t>(3 * (right - m_size_x)));
        } else {
            DecodeScanLine(row, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), step);
        }
    }
    return true;
}

bool ChartOrvik::GetChartBits(wxRect& source, unsigned char* pPix, int sub_samp) {
    if (!m_palettes.Slot(m_palettes.SelectedSlot()) || !m_ready_to_render) {
        // Nothing to decode from: the host gets black, not stale memory.
        if (source.width > 0 && source.height > 0)
            memset(pPix, 0, static_cast<size_t>(3) * source.width * static_cast<size_t>(source.height));
        return true;
    }
    const LineCacheCall call(m_raster.Cache());
    m_palettes.SetBgrOrder(true);
    GetRectPixels(source, pPix, sub_samp);
    m_palettes.SetBgrOrder(false);
    return true;
}
