// Reading a scan line's stored bytes. The reader's state is its own buffer
// only: it reads the file by position, so each reader of one file (one a
// thread, say) keeps a LineReader of its own.
#pragma once

#include <cstdint>

#include "raster/row_buffer.h"

class LineIndex;
class RasterFile;

class LineReader {
public:
    // A buffer of 4 bytes a pixel of a line width pixels wide, as every line
    // but the last must fit in; false when it cannot be had.
    bool Prepare(int width);
    int BufferSize() const { return static_cast<int>(m_buffer.size()); }

    // Reads the stored bytes of line y into the buffer, its head bytes in
    // place, and gives their length; false when the line cannot be read.
    bool Read(const RasterFile& file, const LineIndex& index, int y, int64_t* stored_length);
    const unsigned char* Bytes() const { return m_buffer.data(); }

private:
    RowBuffer m_buffer;
};
