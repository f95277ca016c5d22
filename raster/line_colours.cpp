#include "raster/line_colours.h"

#include <cstddef>
#include <cstring>

namespace {

// First position from start (before end) whose index is not index, or end.
// Eight indices are compared at a time.
int RunEnd(const unsigned char* indices, int start, int end, unsigned char index) {
    int e = start;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t same = 0x0101010101010101ull * index;
    while (e + 8 <= end) {
        uint64_t word;
        memcpy(&word, indices + e, 8);
        const uint64_t differ = word ^ same;
        if (differ) return e + __builtin_ctzll(differ) / 8;
        e += 8;
    }
#endif
    while (e < end && indices[e] == index) e++;
    return e;
}

}  // namespace

void MapLineIndices(const unsigned char* indices, int width, const uint32_t* table, int table_count,
                    unsigned char* out, int first, int end, int step) {
    if (end > width) end = width;
    if (first >= end) return;
    auto colour_of = [&](int index) { return ColourOf(table, table_count, index); };
    // Columns left of the chart do not exist; the sampled grid still starts
    // at first.
    int x = first;
    if (x < 0) x += static_cast<int>((static_cast<int64_t>(-x) + step - 1) / step) * step;
    const int last = end - 1;
    // The pixel of column c is at 3 × (c − first).
    auto at = [out, first](int column) { return out + static_cast<ptrdiff_t>(3) * (column - first); };
    // A table entry's bytes in memory order: bits 0–7, 8–15, 16–23, 24–31.
    auto bytes_of = [](uint32_t c, unsigned char* b) {
        b[0] = static_cast<unsigned char>(c);
        b[1] = static_cast<unsigned char>(c >> 8);
        b[2] = static_cast<unsigned char>(c >> 16);
        b[3] = static_cast<unsigned char>(c >> 24);
    };

    if (step == 1) {
        // A run of equal indices looks its colour up once and is written four
        // pixels (12 bytes) at a time, then one 32-bit store a pixel; the
        // fourth byte of each store lands on the next pixel, which is
        // written after it.
        while (x < last) {
            const unsigned char index = indices[x];
            const int run_end = RunEnd(indices, x + 1, last, index);
            unsigned char c[4];
            bytes_of(colour_of(index), c);
            unsigned char pattern[48];
            for (int k = 0; k < 16; k++) memcpy(pattern + 3 * k, c, 3);
            unsigned char* p = at(x);
            int remaining = run_end - x;
            for (; remaining >= 16; remaining -= 16, p += 48) memcpy(p, pattern, 48);
            for (; remaining >= 4; remaining -= 4, p += 12) memcpy(p, pattern, 12);
            for (; remaining > 0; remaining--, p += 3) memcpy(p, c, 4);
            x = run_end;
        }
    } else {
        int last_index = -1;
        unsigned char colour[4] = {0, 0, 0, 0};
        for (; x < last; x += step) {
            const int index = indices[x];
            if (index != last_index) {
                last_index = index;
                bytes_of(colour_of(index), colour);
            }
            memcpy(at(x), colour, 4);
        }
    }
    // The last pixel byte by byte, so nothing after the span is touched.
    if (last >= 0) {
        const uint32_t c = colour_of(indices[last]);
        unsigned char* tail = at(last);
        tail[0] = static_cast<unsigned char>(c);
        tail[1] = static_cast<unsigned char>(c >> 8);
        tail[2] = static_cast<unsigned char>(c >> 16);
    }
}
