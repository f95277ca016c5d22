// Decoding of one stored scan line into palette indices (kept in the line
// cache) and their mapping through the colour table in use.
//
//   stored line: line number (7 bits a byte, bit 7 = more) | runs | 0x00
//   run: first byte  bit 7     more length bytes follow
//                    bits 6..  palette index (D bits)
//                    the rest  leading bits of the length (7 − D bits)
//        each length byte: 7 bits of length, bit 7 = another follows
//   a run paints length + 1 pixels.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include <wx/log.h>
#include <wx/wfstream.h>

#include "chart/chart_orvik.h"
#include "chart/line_cache_call.h"

namespace {

// Lengths beyond any raster width need not be tracked exactly.
constexpr uint64_t kLengthCeiling = uint64_t{1} << 40;

// Runs of the stored bytes [p, end) into indices[0, width); returns the
// number of pixels painted. Never reads past end: a line whose stored bytes
// end before its runs do stops there.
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

const unsigned char* ChartOrvik::ReadLineIndices(int y, std::unique_ptr<unsigned char[]>& temporary) {
    if (y < 0 || y >= m_size_y || !m_line_index) return nullptr;
    const bool use_cache = m_use_line_cache && m_line_cache;
    if (use_cache && m_line_cache[y].valid) {
        MarkLineUsed(y);
        return m_line_cache[y].pixels.get();
    }
    // The stored bytes first: a line that cannot be read takes no room from
    // the lines kept, and is read again on the next request.
    int64_t stored = 0;
    if (!ReadStoredLine(y, &stored)) return nullptr;

    // The index buffer: the cache entry's or, when the budget is full of
    // lines in use, a temporary one.
    unsigned char* indices = use_cache ? ClaimCachedLine(y) : nullptr;
    const bool cached = indices != nullptr;
    if (!cached) {
        if (use_cache) m_lines_not_kept = true;
        if (!temporary) temporary.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_size_x)]);
        if (!temporary) return nullptr;
        indices = temporary.get();
    }

    // Decode; pixels after the last run take index 0.
    const int painted = DecodeRuns(ifs_buf, ifs_buf + stored, m_color_bit_depth, indices, m_size_x);
    if (painted < m_size_x) memset(indices + painted, 0, static_cast<size_t>(m_size_x - painted));
    if (cached) m_line_cache[y].valid = true;
    return indices;
}

bool ChartOrvik::ReadStoredLine(int y, int64_t* stored_length) {
    const int offset = m_line_index[y];
    const int next = m_line_index[y + 1];
    if (offset == 0 || next == 0 || !m_raster_stream) return false;
    const int64_t length = static_cast<int64_t>(next) - offset;
    if (length < 0 || offset < 0) return false;
    if (length > ifs_bufsize) {
        // Only the last line may be this long; it cannot be longer than
        // the bytes the file holds after its start.
        const wxFileOffset file_length = m_raster_file ? m_raster_file->GetLength() : wxInvalidOffset;
        if (file_length == wxInvalidOffset || offset + length > file_length) return false;
        unsigned char* grown = new (std::nothrow) unsigned char[static_cast<size_t>(length)];
        if (!grown) return false;
        delete[] ifs_buf;
        ifs_buf = grown;
        ifs_bufsize = static_cast<int>(length);
    }
    {
        wxLogNull silence;
        if (m_raster_stream->SeekI(static_cast<wxFileOffset>(offset), wxFromStart) == wxInvalidOffset) return false;
        m_raster_stream->Read(ifs_buf, static_cast<size_t>(length));
        // A line the file no longer holds in full reads as missing.
        if (static_cast<int64_t>(m_raster_stream->LastRead()) != length) {
            m_raster_stream->Reset();
            return false;
        }
    }
    int64_t stored = length;
    if (m_line_heads && m_line_head_size > 0) {
        memcpy(ifs_buf, m_line_heads + static_cast<size_t>(y) * m_line_head_size,
               static_cast<size_t>(m_line_head_size));
        if (stored < m_line_head_size) stored = m_line_head_size;
    }
    *stored_length = stored;
    return true;
}

const unsigned char* ChartOrvik::DecodeLineIndices(int y, std::unique_ptr<unsigned char[]>& temporary) {
    const unsigned char* indices = ReadLineIndices(y, temporary);
    if (!indices) m_decode_failures++;
    return indices;
}

bool ChartOrvik::DecodeScanLine(unsigned char* out, int y, int first, int end, int step) {
    if (!m_palettes.Table() || step < 1) return false;
    const LineCacheCall call(*this);
    // The scratch row is the chart's: the indices are used up before this
    // returns.
    const unsigned char* indices = DecodeLineIndices(y, m_scratch_line);
    if (!indices) return false;
    MapLineIndices(indices, out, first, end, step);
    return true;
}

void ChartOrvik::MapLineIndices(const unsigned char* indices, unsigned char* out, int first, int end, int step) const {
    // Step 5: map the span through the colour table.
    if (end > m_size_x) end = m_size_x;
    if (first >= end) return;
    const uint32_t* table = m_palettes.Table();
    const int table_count = m_palettes.TableCount();
    auto colour_of = [&](int index) { return ChartPalettes::ColourOf(table, table_count, index); };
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
