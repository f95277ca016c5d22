// One row of a chart rectangle in colours from the line's palette indices,
// as the rectangle fetch draws it: the columns outside the chart black.
#pragma once

#include <cstdint>

// Columns [left, right) of a line of chart_width indices into row, 3 bytes
// a pixel, every step-th from the left edge of the chart's grid (the others
// left as they are); a rectangle whose columns miss the chart leaves the
// row black. indices may be null only then.
void MapRectRow(unsigned char* row, const unsigned char* indices, int64_t left, int64_t right, int chart_width,
                const uint32_t* table, int table_count, int step = 1);
