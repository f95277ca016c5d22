// Decoded palette indices turned into pixels through a colour table.
#pragma once

#include <cstdint>

// The packed colour of a palette index in a table of count entries; an
// index the table has no entry for is drawn black.
inline uint32_t ColourOf(const uint32_t* table, int count, int index) { return index < count ? table[index] : 0; }

// Writes the colours of columns first, first + step, … (and always end − 1,
// end clipped to width) of a line of `width` indices, 3 bytes a pixel, the
// pixel of column c at 3 × (c − first); columns left of the line are
// skipped on the same grid. The bytes of each table entry are written in
// memory order, so the table decides R,G,B or B,G,R.
void MapLineIndices(const unsigned char* indices, int width, const uint32_t* table, int table_count,
                    unsigned char* out, int first, int end, int step);
