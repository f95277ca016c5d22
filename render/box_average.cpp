/*
 * Reduces chart pixels to one destination row at a time, either from rows of 3-byte pixels or
 * straight from palette indices through a 256-entry colour table. Both entry points pick a
 * template by box size, walk the destination columns of a BoxRow, sum each box by channel and
 * finish in StoreMean. The two paths must agree to the byte, so a change to edge handling or
 * rounding in one has to be made in the other. Nothing is kept between calls.
 */
#include "render/box_average.h"

#include <algorithm>
#include <cstring>

namespace {

// The sums of one box of n × n pixels that lies inside the source rows.
// N is n when it is known at compile time (the common reductions), else 0.
template <int N>
inline void SumBox(const unsigned char* q, size_t row_bytes, int n, unsigned& sum0, unsigned& sum1, unsigned& sum2) {
    // With N above 0 the bound is a constant the compiler can unroll; with 0 it is read at run
    // time.
    const int size = N > 0 ? N : n;
    for (int row = 0; row < size; row++, q += row_bytes) {
        const unsigned char* p = q;
        for (int k = 0; k < size; k++, p += 3) {
            sum0 += p[0];
            sum1 += p[1];
            sum2 += p[2];
        }
    }
}

// The division drops the remainder: a 2 × 2 box of 10, 20, 30 and 41 sums to 101 and gives 25. A
// sum of at most divisor × 255 keeps the mean within a byte. With 32-bit sums that holds up to n =
// 4104.
void StoreMean(unsigned char* dst, unsigned sum0, unsigned sum1, unsigned sum2, unsigned divisor) {
    dst[0] = static_cast<unsigned char>(sum0 / divisor);
    dst[1] = static_cast<unsigned char>(sum1 / divisor);
    dst[2] = static_cast<unsigned char>(sum2 / divisor);
}

// The geometry is copied into locals first: the stores go through unsigned
// char, which may alias anything in memory, and would otherwise reload it
// every pixel.
template <int N>
void AverageRowOf(const BoxRow& geometry, const unsigned char* rows, size_t row_bytes, int t_first,
                  unsigned char* dst) {
    const int* const box_start = geometry.box_start;
    const int first_column = geometry.first_column, end_column = geometry.end_column;
    const int n = N > 0 ? N : geometry.n;
    const int last_column = geometry.last_column;
    const unsigned divisor = static_cast<unsigned>(n) * static_cast<unsigned>(n);
    // dst points at the pixel of first_column, not of column 0, and moves on for black columns
    // too.
    for (int x = first_column; x < end_column; x++, dst += 3) {
        const int c0 = box_start[x];
        if (c0 < 0) {
            memset(dst, 0, 3);
            continue;
        }
        unsigned sum0 = 0, sum1 = 0, sum2 = 0;
        // With n = 3 and last_column = 9, a box starting at 7 fits; one starting at 8 takes the
        // slower branch and reads columns 8, 9, 9, so the last column weighs double.
        if (c0 + n - 1 <= last_column) {
            // rows begins at source column t_first, so c0 must not be below it: the cast to size_t
            // would turn a negative difference into a huge offset.
            SumBox<N>(rows + 3 * static_cast<size_t>(c0 - t_first), row_bytes, n, sum0, sum1, sum2);
        } else {
            for (int row = 0; row < n; row++) {
                const unsigned char* base = rows + row_bytes * row;
                for (int k = 0; k < n; k++) {
                    const int c = std::min(c0 + k, last_column) - t_first;
                    const unsigned char* q = base + 3 * static_cast<size_t>(c);
                    sum0 += q[0];
                    sum1 += q[1];
                    sum2 += q[2];
                }
            }
        }
        StoreMean(dst, sum0, sum1, sum2, divisor);
    }
}

// Packed sums of bytes 0 and 2 of table entries (16 bits each) hold up to
// 257 entries of 255; a box of up to 16 × 16 fits.
constexpr int kMaxPackedBox = 16;

// Columns take one of three routes: packed sums for a fixed N with the box wholly inside, separate
// sums for a run-time n inside, and a column-by-column walk at an edge.
template <int N>
void AverageIndicesOf(const BoxRow& geometry, const unsigned char* const* lines, int64_t chart_x, int chart_width,
                      const BoxColours& colours, unsigned char* dst) {
    static_assert(N == 0 || N <= kMaxPackedBox, "packed sums would overflow");
    const int* const box_start = geometry.box_start;
    const int first_column = geometry.first_column, end_column = geometry.end_column;
    const int n = N > 0 ? N : geometry.n;
    const int last_column = geometry.last_column;
    const unsigned divisor = static_cast<unsigned>(n) * static_cast<unsigned>(n);
    const uint32_t* const colour = colours.colour;
    const unsigned char* line[kMaxPackedBox];
    // The row pointers are copied to a local array for fixed sizes only; a run-time n may exceed
    // its 16 entries, so those routes read lines directly.
    if (N > 0)
        for (int row = 0; row < n; row++) line[row] = lines[row];
    for (int x = first_column; x < end_column; x++, dst += 3) {
        const int c0 = box_start[x];
        if (c0 < 0) {
            memset(dst, 0, 3);
            continue;
        }
        const int64_t first = chart_x + c0;
        // The box must fit both the source columns and the chart, because the fast routes read n
        // indices in a row without checking each. The sum with chart_x is 64-bit, so a far-off
        // view does not overflow.
        const bool inside = c0 + n - 1 <= last_column && first >= 0 && first + n <= chart_width;
        if (N > 0 && inside) {
            // Bytes 0 and 2 summed in one word, byte 1 in another.
            uint32_t sum02 = 0, sum1 = 0;
            for (int row = 0; row < N; row++) {
                // A missing line adds nothing, yet the divisor stays n × n, so it counts as black:
                // a white 4 × 4 box lacking one line gives 3060 / 16 = 191.
                if (!line[row]) continue;
                const unsigned char* p = line[row] + first;
                for (int k = 0; k < N; k++) {
                    const uint32_t c = colour[p[k]];
                    sum02 += c & 0x00FF00FFu;
                    sum1 += c & 0x0000FF00u;
                }
            }
            // Byte 0 gathers in the low half of sum02 and byte 2 in the high half, while byte 1
            // was summed in place, 8 bits up. For N = 4 a channel reaches at most 4080, so no
            // carry crosses into its neighbour.
            StoreMean(dst, sum02 & 0xFFFFu, sum1 >> 8, sum02 >> 16, divisor);
            continue;
        }
        unsigned sum0 = 0, sum1 = 0, sum2 = 0;
        if (inside) {
            for (int row = 0; row < n; row++) {
                if (!lines[row]) continue;
                const unsigned char* p = lines[row] + first;
                for (int k = 0; k < n; k++) {
                    const uint32_t c = colour[p[k]];
                    sum0 += c & 0xFFu;
                    sum1 += (c >> 8) & 0xFFu;
                    sum2 += (c >> 16) & 0xFFu;
                }
            }
            StoreMean(dst, sum0, sum1, sum2, divisor);
            continue;
        }
        // A box at the chart's or the source's edge, a column at a time.
        for (int row = 0; row < n; row++) {
            const unsigned char* indices = lines[row];
            if (!indices) continue;
            for (int k = 0; k < n; k++) {
                // The clamp to last_column comes before the chart test, so a repeated column that
                // lies outside the chart is black each time it is counted.
                const int64_t column = chart_x + std::min(c0 + k, last_column);
                if (column < 0 || column >= chart_width) continue;
                const uint32_t c = colour[indices[column]];
                sum0 += c & 0xFFu;
                sum1 += (c >> 8) & 0xFFu;
                sum2 += (c >> 16) & 0xFFu;
            }
        }
        StoreMean(dst, sum0, sum1, sum2, divisor);
    }
}

}  // namespace

void AverageBoxRow(const BoxRow& geometry, const unsigned char* rows, size_t row_bytes, int t_first,
                   unsigned char* dst) {
    // Sizes without their own case, 1 included, run the general template with the same results.
    switch (geometry.n) {
        case 2: return AverageRowOf<2>(geometry, rows, row_bytes, t_first, dst);
        case 3: return AverageRowOf<3>(geometry, rows, row_bytes, t_first, dst);
        case 4: return AverageRowOf<4>(geometry, rows, row_bytes, t_first, dst);
        default: return AverageRowOf<0>(geometry, rows, row_bytes, t_first, dst);
    }
}

void FillBoxColours(BoxColours& colours, const uint32_t* table, int table_count) {
    // A negative count gives an all-black table without reading the source, and entries past 256
    // are ignored.
    const int count = std::clamp(table_count, 0, 256);
    for (int i = 0; i < count; i++) colours.colour[i] = table[i];
    // Filling the rest lets the averaging loops look up any index byte without a range check.
    for (int i = count; i < 256; i++) colours.colour[i] = 0;
}

void AverageBoxRowOfIndices(const BoxRow& geometry, const unsigned char* const* lines, int64_t chart_x,
                            int chart_width, const BoxColours& colours, unsigned char* dst) {
    switch (geometry.n) {
        case 2: return AverageIndicesOf<2>(geometry, lines, chart_x, chart_width, colours, dst);
        case 3: return AverageIndicesOf<3>(geometry, lines, chart_x, chart_width, colours, dst);
        case 4: return AverageIndicesOf<4>(geometry, lines, chart_x, chart_width, colours, dst);
        default: return AverageIndicesOf<0>(geometry, lines, chart_x, chart_width, colours, dst);
    }
}
