// The chart file as the source of scan lines: bytes read at a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/string.h>

class wxBufferedInputStream;
class wxFileInputStream;

class RasterFile {
public:
    // Opens path; IsOk() tells whether it could be.
    explicit RasterFile(const wxString& path);
    ~RasterFile();
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;

    bool IsOk() const { return m_stream != nullptr; }
    // The file's length now, or −1 when it cannot be told.
    int64_t Length() const;
    // Whether the file can be positioned at offset (past its end included,
    // as a seek allows).
    bool CanPositionAt(int64_t offset);
    // Exactly length bytes from offset into out; false when the file does
    // not hold them now.
    bool ReadAt(int64_t offset, unsigned char* out, size_t length);
    // Up to length bytes from offset; returns how many were read.
    size_t ReadUpTo(int64_t offset, unsigned char* out, size_t length);

private:
    std::unique_ptr<wxFileInputStream> m_file;
    // Reads through m_file, so it is released first.
    std::unique_ptr<wxBufferedInputStream> m_stream;
};
