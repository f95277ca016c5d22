/*
 * Colours one row from palette indices, splitting it at the chart's edges just as GetRectPixels
 * does, so both fetch paths place columns alike. It holds no state of its own, and FetchRectPixels
 * calls it for different rows from several threads.
 */
#include "render/rect_row.h"

#include <cstring>

#include "raster/line_colours.h"

void MapRectRow(unsigned char* row, const unsigned char* indices, int64_t left, int64_t right, int chart_width,
                const uint32_t* table, int table_count, int step) {
    const size_t row_bytes = static_cast<size_t>(3 * (right - left));
    if (left < 0) {
        if (right < 0) {
            memset(row, 0, row_bytes);
            return;
        }
        // Chart column 0 lands on a sampled pixel.
        const int64_t pad = (left % step) - left;
        memset(row, 0, static_cast<size_t>(3 * pad));
        MapLineIndices(indices, chart_width, table, table_count, row + 3 * pad, 0,
                       static_cast<int>(right < chart_width ? right : chart_width), step);
        // With chart_width 100, left −10, right 150 and step 1, the chart ends at pixel 110 and
        // the last 50 turn black.
        const int64_t after = pad + chart_width;
        if (after < right - left) memset(row + 3 * after, 0, static_cast<size_t>(3 * (right - left - after)));
    } else if (right > chart_width) {
        if (left > chart_width) {
            memset(row, 0, row_bytes);
            return;
        }
        MapLineIndices(indices, chart_width, table, table_count, row, static_cast<int>(left), chart_width, step);
        // Columns 90 to 120 of a 100-wide chart give 10 chart pixels, then 20 black.
        memset(row + 3 * (chart_width - left), 0, static_cast<size_t>(3 * (right - chart_width)));
    } else {
        MapLineIndices(indices, chart_width, table, table_count, row, static_cast<int>(left), static_cast<int>(right), step);
    }
}
