/*
 * Fetches one line's stored bytes by file position and lays its head bytes over the start, leaving
 * the result in the reader's buffer until the next Read. Prepare must come first, since a head may
 * need up to 4 bytes a pixel however short the stored line is.
 */
#include "raster/line_reader.h"

#include <cstring>

#include "raster/line_index.h"
#include "raster/raster_file.h"

bool LineReader::Prepare(int width) {
    return width >= 0 && EnsureRowSize(m_buffer, static_cast<size_t>(4) * static_cast<size_t>(width));
}

bool LineReader::Read(const RasterFile& file, const LineIndex& index, int y, int64_t* stored_length) {
    const int offset = index.Offset(y);
    const int next = index.Offset(y + 1);
    // A zero offset marks a missing line; the line before it is refused too, as its end is
    // unknown.
    if (offset == 0 || next == 0 || !file.IsOk()) return false;
    const int64_t length = static_cast<int64_t>(next) - offset;
    if (length < 0 || offset < 0) return false;
    if (length > BufferSize()) {
        // Only the last line may be this long; it cannot be longer than
        // the bytes the file holds after its start.
        const int64_t file_length = file.Length();
        if (file_length < 0 || offset + length > file_length) return false;
        if (!EnsureRowSize(m_buffer, static_cast<size_t>(length))) return false;
    }
    if (!file.ReadAt(offset, m_buffer.data(), static_cast<size_t>(length))) return false;
    int64_t stored = length;
    if (const unsigned char* head = index.Head(y)) {
        memcpy(m_buffer.data(), head, static_cast<size_t>(index.HeadSize()));
        // With 3 stored bytes and a head of 8, the length given is 8.
        if (stored < index.HeadSize()) stored = index.HeadSize();
    }
    *stored_length = stored;
    return true;
}
