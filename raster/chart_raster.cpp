#include "raster/chart_raster.h"

#include "raster/run_decoder.h"

void ChartRaster::OpenFile(const wxString& path) { m_file = std::make_unique<RasterFile>(path); }

void ChartRaster::SetLayout(int width, int height, int depth) {
    m_width = width;
    m_height = height;
    m_depth = depth;
}

const unsigned char* ChartRaster::ReadLineIndices(int y, RowBuffer& temporary) {
    if (y < 0 || y >= m_height || m_index.IsEmpty() || !m_file) return nullptr;
    const bool use_cache = m_use_line_cache && m_line_cache.Exists();
    if (use_cache) {
        if (const unsigned char* kept = m_line_cache.Find(y)) return kept;
    }
    // The stored bytes first: a line that cannot be read takes no room from
    // the lines kept, and is read again on the next request.
    int64_t stored = 0;
    if (!m_reader.Read(*m_file, m_index, y, &stored)) return nullptr;

    // The index buffer: the cache entry's or, when the budget is full of
    // lines in use, a temporary one.
    unsigned char* indices = use_cache ? m_line_cache.Claim(y) : nullptr;
    const bool cached = indices != nullptr;
    if (!cached) {
        if (use_cache) m_line_cache.NoteNotKept();
        if (!EnsureRowSize(temporary, static_cast<size_t>(m_width))) return nullptr;
        indices = temporary.data();
    }
    DecodeStoredLine(m_reader.Bytes(), m_reader.Bytes() + stored, m_depth, indices, m_width);
    if (cached) m_line_cache.MarkKept(y);
    return indices;
}

const unsigned char* ChartRaster::DecodeLineIndices(int y, RowBuffer& temporary) {
    const unsigned char* indices = ReadLineIndices(y, temporary);
    if (!indices) m_decode_failures++;
    return indices;
}
