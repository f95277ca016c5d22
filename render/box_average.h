// Box averaging of a reduced view: each destination pixel is the mean of
// n × n chart pixels, R, G and B apart, the sums divided by n × n.
#pragma once

#include <cstddef>
#include <cstdint>

// The layout of one destination row: per destination column the first
// source column of its box, or −1 for a black column; a box that runs past
// last_column repeats that column.
struct BoxRow {
    const int* box_start;
    int first_column, end_column;
    int n;
    int last_column;
};

// One destination row from n rows of source pixels, 3 bytes a pixel,
// row_bytes apart, whose first pixel is source column t_first.
void AverageBoxRow(const BoxRow& geometry, const unsigned char* rows, size_t row_bytes, int t_first,
                   unsigned char* dst);

// The colours of a kept line's palette indices, for averaging straight from
// the indices: the table's entries, black for the indices it has none for.
struct BoxColours {
    uint32_t colour[256];
};
void FillBoxColours(BoxColours& colours, const uint32_t* table, int table_count);

// The same row straight from the palette indices of its n chart lines
// (null: a line outside the chart, black). Source column c is chart column
// chart_x + c; columns outside the chart's width are black. Gives exactly
// the bytes AverageBoxRow gives for those lines drawn as the rectangle
// fetch draws them.
void AverageBoxRowOfIndices(const BoxRow& geometry, const unsigned char* const* lines, int64_t chart_x,
                            int chart_width, const BoxColours& colours, unsigned char* dst);
