// Reading the line index from the chart file: the trailing index at the end
// of the file, or the type-3 region that an "ECR" record names, and the
// layout checks of the lines it gives. The open sequence and the check of a
// chart both read it here, so that they see the same index.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/line_index.h"

class RasterFile;

enum class LineIndexRead {
    kOk,
    kCorrupt,   // the file or region cannot hold the index it claims
    kNoMemory,
};

int32_t BigEndian32(const unsigned char* p);

// The trailing index of `lines` lines: the file ends with one big-endian
// offset a line and 4 more bytes; the first offset's position is where the
// last line ends. A short read leaves the missing offsets 0 (such lines
// read as missing).
LineIndexRead ReadTrailingLineIndex(const RasterFile& file, int lines, LineIndex* index);

// Whether a type-3 region of `length` bytes at `offset` lies inside a file
// of file_length bytes and holds every line offset and the head size.
bool Region3Fits(int64_t offset, int64_t length, int64_t lines, int64_t file_length);
// The length a type-3 region conventionally has.
inline bool Region3LengthConventional(int64_t length, int64_t lines) { return length == 12 * lines + 8; }
// The index from a region's bytes (read from region_offset): one offset a
// line, the head size, the head bytes. kCorrupt when the heads do not fit
// the region or would not fit a line buffer of 4 bytes a pixel.
LineIndexRead ParseLineIndexRegion(const std::vector<unsigned char>& region, int lines, int width,
                                   int region_offset, LineIndex* index);

// The first fault of the stored lines' layout, as a full open checks it
// (every line but the last): a line that cannot be positioned at or ends
// before it starts, or one longer than a line buffer of buffer_size bytes.
enum class LineLayoutFault { kNone, kCorrupt, kTooLong };
struct LineLayoutCheck {
    LineLayoutFault fault = LineLayoutFault::kNone;
    int line = -1;
};
LineLayoutCheck CheckLineLayout(const RasterFile* file, const LineIndex& index, int lines, int64_t buffer_size);
