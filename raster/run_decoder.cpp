#include "raster/run_decoder.h"

#include <cstring>

namespace {

// Lengths beyond any raster width need not be tracked exactly.
constexpr uint64_t kLengthCeiling = uint64_t{1} << 40;

// The layout of a run's first byte at one colour depth.
struct RunBits {
    explicit RunBits(int depth)
        : index_shift(7 - depth),
          index_mask(((1u << depth) - 1) << index_shift),
          length_mask((1u << index_shift) - 1) {}
    int index_shift;
    unsigned index_mask;
    unsigned length_mask;
};

// Skips the stored line number; its value, capped at the ceiling.
inline uint64_t ReadLineNumber(const unsigned char*& p, const unsigned char* end) {
    uint64_t number = 0;
    while (p < end) {
        const unsigned char b = *p++;
        if (number < kLengthCeiling) number = number * 128 + (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return number;
}

// One run at p (not the zero byte that ends a line): its index, and its
// length, the pixel count less one.
inline void ReadRun(const unsigned char*& p, const unsigned char* end, const RunBits& bits, unsigned char* index,
                    uint64_t* length) {
    const unsigned char first = *p++;
    *index = static_cast<unsigned char>((first & bits.index_mask) >> bits.index_shift);
    uint64_t l = first & bits.length_mask;
    if (first & 0x80) {
        while (p < end) {
            const unsigned char more = *p++;
            if (l < kLengthCeiling) l = l * 128 + (more & 0x7F);
            if (!(more & 0x80)) break;
        }
    }
    *length = l;
}

// Paints runs from p until the zero byte, the stored bytes' end or a full
// line; p is left after the last run read.
inline int PaintRuns(const unsigned char*& p, const unsigned char* end, const RunBits& bits, unsigned char* indices,
                     int width, uint64_t* pixels) {
    int painted = 0;
    while (p < end && *p != 0 && painted < width) {
        unsigned char index = 0;
        uint64_t length = 0;
        ReadRun(p, end, bits, &index, &length);
        const uint64_t room = static_cast<uint64_t>(width - painted);
        const int count = static_cast<int>(length + 1 < room ? length + 1 : room);
        memset(indices + painted, index, static_cast<size_t>(count));
        painted += count;
        if (pixels) *pixels += length + 1;
    }
    return painted;
}

}  // namespace

int DecodeRuns(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width) {
    ReadLineNumber(p, end);
    return PaintRuns(p, end, RunBits(depth), indices, width, nullptr);
}

void DecodeStoredLine(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width) {
    const int painted = DecodeRuns(p, end, depth, indices, width);
    if (painted < width) memset(indices + painted, 0, static_cast<size_t>(width - painted));
}

StoredLineMeasure DecodeAndMeasureLine(const unsigned char* p, const unsigned char* end, int depth,
                                       unsigned char* indices, int width) {
    StoredLineMeasure m;
    const unsigned char* const start = p;
    const RunBits bits(depth);
    m.line_number = ReadLineNumber(p, end);
    m.painted = PaintRuns(p, end, bits, indices, width, &m.pixels);
    if (m.painted < width) memset(indices + m.painted, 0, static_cast<size_t>(width - m.painted));
    while (p < end && *p != 0) {
        unsigned char index = 0;
        uint64_t length = 0;
        ReadRun(p, end, bits, &index, &length);
        if (m.pixels < kLengthCeiling) m.pixels += length + 1;
    }
    if (p < end) {
        m.terminated = true;
        p++;
    }
    m.bytes_used = p - start;
    return m;
}
