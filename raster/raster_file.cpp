#include "raster/raster_file.h"

#include <wx/log.h>
#include <wx/wfstream.h>

RasterFile::RasterFile(const wxString& path) {
    wxLogNull silence;
    m_file = std::make_unique<wxFileInputStream>(path);
    m_stream = std::make_unique<wxBufferedInputStream>(*m_file);
}

RasterFile::~RasterFile() { m_stream.reset(); }

int64_t RasterFile::Length() const {
    const wxFileOffset length = m_file ? m_file->GetLength() : wxInvalidOffset;
    return length == wxInvalidOffset ? -1 : static_cast<int64_t>(length);
}

bool RasterFile::CanPositionAt(int64_t offset) {
    // No file position lies before the start: such an offset fails as a
    // seek would, without asking the stream (which asserts on −1).
    if (!m_stream || offset < 0) return false;
    // Only the seek's own error report is silenced.
    wxLogNull silence;
    return m_stream->SeekI(static_cast<wxFileOffset>(offset), wxFromStart) != wxInvalidOffset;
}

bool RasterFile::ReadAt(int64_t offset, unsigned char* out, size_t length) {
    if (!m_stream) return false;
    wxLogNull silence;
    if (m_stream->SeekI(static_cast<wxFileOffset>(offset), wxFromStart) == wxInvalidOffset) return false;
    m_stream->Read(out, length);
    // A line the file no longer holds in full reads as missing.
    if (m_stream->LastRead() != length) {
        m_stream->Reset();
        return false;
    }
    return true;
}

size_t RasterFile::ReadUpTo(int64_t offset, unsigned char* out, size_t length) {
    if (!m_stream) return 0;
    wxLogNull silence;
    m_stream->SeekI(static_cast<wxFileOffset>(offset), wxFromStart);
    m_stream->Read(out, length);
    return m_stream->LastRead();
}
