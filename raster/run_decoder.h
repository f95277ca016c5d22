// Decoding of one stored scan line into palette indices.
//
//   stored line: line number (7 bits a byte, bit 7 = more) | runs | 0x00
//   run: first byte  bit 7     more length bytes follow
//                    bits 6..  palette index (D bits)
//                    the rest  leading bits of the length (7 − D bits)
//        each length byte: 7 bits of length, bit 7 = another follows
//   a run paints length + 1 pixels.
#pragma once

// Runs of the stored bytes [p, end) at colour depth `depth` into
// indices[0, width); returns the number of pixels painted. Never reads past
// end: a line whose stored bytes end before its runs do stops there.
int DecodeRuns(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width);

// The whole line: the pixels after the last run take index 0.
void DecodeStoredLine(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width);
