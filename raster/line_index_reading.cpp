/*
 * Turns big-endian offset tables into a LineIndex with one entry more than there are lines, so
 * that a line's length is the next offset minus its own. Both readers check the claimed sizes
 * before allocating and write *index only on success. The offsets themselves are stored unchecked;
 * CheckLineLayout tests them afterwards against the file and the line buffer.
 */
#include "raster/line_index_reading.h"

#include <limits>
#include <new>

#include "raster/raster_file.h"

int32_t BigEndian32(const unsigned char* p) {
    // Widened to unsigned first, because a top byte of 0x80 or more shifted as an int would reach
    // the sign bit. The bytes 00 01 02 03 give 66051, and four FF bytes give −1.
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]));
}

LineIndexRead ReadTrailingLineIndex(const RasterFile& file, int lines, LineIndex* index) {
    // The index must fit in the file before anything is allocated for it.
    const int64_t file_length = file.Length();
    // 1000 lines take 4004 bytes, so in a file of 100000 bytes the index starts at 95996, which is
    // also where the last line ends.
    const int64_t index_bytes = 4 * static_cast<int64_t>(lines) + 4;
    const int64_t index_start = file_length - index_bytes;
    if (file_length < 0 || index_start < 0 || index_start > std::numeric_limits<int32_t>::max() || !file.IsOk())
        return LineIndexRead::kCorrupt;
    std::vector<int> offsets;
    std::vector<unsigned char> bytes;
    try {
        offsets.resize(static_cast<size_t>(lines) + 1);
        bytes.resize(static_cast<size_t>(4) * lines);
    } catch (const std::bad_alloc&) {
        return LineIndexRead::kNoMemory;
    }
    // resize zero-filled the buffer, so what a short read does not reach becomes offset 0, which
    // LineReader::Read refuses.
    file.ReadUpTo(index_start, bytes.data(), bytes.size());
    offsets[static_cast<size_t>(lines)] = static_cast<int>(index_start);
    for (int i = 0; i < lines; i++) offsets[static_cast<size_t>(i)] = BigEndian32(bytes.data() + 4 * i);
    *index = LineIndex(std::move(offsets), {}, 0);
    return LineIndexRead::kOk;
}

bool Region3Fits(int64_t offset, int64_t length, int64_t lines, int64_t file_length) {
    if (offset < 0 || length < 0 || offset + length > file_length) return false;
    return length >= 4 * lines + 4;
}

LineIndexRead ParseLineIndexRegion(const std::vector<unsigned char>& region, int lines, int width,
                                   int region_offset, LineIndex* index) {
    const int64_t n = lines;
    const int64_t length = static_cast<int64_t>(region.size());
    if (length < 4 * n + 4) return LineIndexRead::kCorrupt;
    // For 100 lines the offsets fill bytes 0 to 399, the head size 400 to 403, and the heads start
    // at 404.
    const int64_t head_size = BigEndian32(region.data() + 4 * n);
    // Head bytes replace the start of a line in the line buffer, so they
    // must fit in it.
    if (head_size < 0 || head_size > 4 * static_cast<int64_t>(width)) return LineIndexRead::kCorrupt;
    if (4 * n + 4 + head_size * n > length) return LineIndexRead::kCorrupt;

    std::vector<int> offsets;
    std::vector<unsigned char> heads;
    try {
        offsets.resize(static_cast<size_t>(n) + 1);
        heads.assign(region.begin() + 4 * n + 4, region.begin() + 4 * n + 4 + head_size * n);
    } catch (const std::bad_alloc&) {
        return LineIndexRead::kNoMemory;
    }
    for (int64_t i = 0; i < n; i++) offsets[static_cast<size_t>(i)] = BigEndian32(region.data() + 4 * i);
    // The region follows the last line directly, so its own offset closes that line.
    offsets[static_cast<size_t>(n)] = region_offset;
    *index = LineIndex(std::move(offsets), std::move(heads), static_cast<int>(head_size));
    return LineIndexRead::kOk;
}

LineLayoutCheck CheckLineLayout(const RasterFile* file, const LineIndex& index, int lines, int64_t buffer_size) {
    LineLayoutCheck check;
    // The last line is left out because LineReader::Read can enlarge its buffer for it. With one
    // line or none, no fault is reported.
    for (int i = 0; i < lines - 1; i++) {
        if (!file || !file->CanPositionAt(index.Offset(i))) {
            check.fault = LineLayoutFault::kCorrupt;
            check.line = i;
            return check;
        }
        // Offsets 500 then 480 give −20, which is corrupt; equal offsets give an empty line, which
        // passes.
        const int64_t length = static_cast<int64_t>(index.Offset(i + 1)) - index.Offset(i);
        if (length < 0 || length > buffer_size) {
            check.fault = length < 0 ? LineLayoutFault::kCorrupt : LineLayoutFault::kTooLong;
            check.line = i;
            return check;
        }
    }
    return check;
}
