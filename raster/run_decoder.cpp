#include "raster/run_decoder.h"

#include <cstdint>
#include <cstring>

namespace {

// Lengths beyond any raster width need not be tracked exactly.
constexpr uint64_t kLengthCeiling = uint64_t{1} << 40;

}  // namespace

int DecodeRuns(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width) {
    while (p < end && (*p & 0x80)) p++;  // line number
    if (p < end) p++;
    const int index_shift = 7 - depth;
    const unsigned index_mask = ((1u << depth) - 1) << index_shift;
    const unsigned length_mask = (1u << index_shift) - 1;
    int painted = 0;
    while (p < end && *p != 0 && painted < width) {
        const unsigned char first = *p++;
        const unsigned char index = static_cast<unsigned char>((first & index_mask) >> index_shift);
        uint64_t length = first & length_mask;
        if (first & 0x80) {
            while (p < end) {
                const unsigned char more = *p++;
                if (length < kLengthCeiling) length = length * 128 + (more & 0x7F);
                if (!(more & 0x80)) break;
            }
        }
        const uint64_t room = static_cast<uint64_t>(width - painted);
        const int count = static_cast<int>(length + 1 < room ? length + 1 : room);
        memset(indices + painted, index, static_cast<size_t>(count));
        painted += count;
    }
    return painted;
}

void DecodeStoredLine(const unsigned char* p, const unsigned char* end, int depth, unsigned char* indices, int width) {
    const int painted = DecodeRuns(p, end, depth, indices, width);
    if (painted < width) memset(indices + painted, 0, static_cast<size_t>(width - painted));
}
