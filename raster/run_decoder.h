// Decoding of one stored scan line into palette indices.
//
//   stored line: line number (7 bits a byte, bit 7 = more) | runs | 0x00
//   run: first byte  bit 7     more length bytes follow
//                    bits 6..  palette index (D bits)
//                    the rest  leading bits of the length (7 − D bits)
//        each length byte: 7 bits of length, bit 7 = another follows
//   a run paints length + 1 pixels.
#pragma once

#include <cstdint>

// Runs of the stored bytes [p, end) at colour depth `depth` into
// indices[0, width); returns the number of pixels painted. Never reads past
// end: a line whose stored bytes end before its runs do stops there.
int DecodeRuns(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width);

// The whole line: the pixels after the last run take index 0.
void DecodeStoredLine(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width);

// What a stored line holds beyond the pixels a decode paints, for a
// maintainer's check: its stored line number, every pixel its runs give
// (those past the width included) and where its runs end.
struct StoredLineMeasure {
    uint64_t line_number = 0;    // the stored number (capped far beyond any line count)
    uint64_t pixels = 0;         // pixels of all runs, uncut (capped likewise)
    int painted = 0;             // what DecodeRuns paints: at most the width
    bool terminated = false;     // a zero byte ended the runs within the stored bytes
    int64_t bytes_used = 0;      // line number, runs and the zero byte
};

// Decodes as DecodeStoredLine does into indices[0, width) and measures the
// line; the runs past the width are read to their end without painting.
StoredLineMeasure DecodeAndMeasureLine(const unsigned char* p, const unsigned char* end, int depth,
                                       unsigned char* indices, int width);
