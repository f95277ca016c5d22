// The chart file as the source of scan lines: bytes read at a position, on
// one descriptor, with no buffer and no file position of its own, so that
// any number of threads may read it at once and every read sees the file as
// it is now (a file cut short under an open chart reads as short).
#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class RasterFile {
public:
    // Opens path; IsOk() tells whether it could be.
    explicit RasterFile(const wxString& path);
    // Takes over fd, a descriptor opened for reading (−1: none), and closes
    // it when done.
    explicit RasterFile(int fd) : m_fd(fd) {}
    ~RasterFile();
    RasterFile(const RasterFile&) = delete;
    RasterFile& operator=(const RasterFile&) = delete;

    bool IsOk() const { return m_fd >= 0; }
    // The file's length now, or −1 when it cannot be told.
    int64_t Length() const;
    // Whether the file can be positioned at offset: any offset from its
    // start on, past its end included, as a seek allows.
    bool CanPositionAt(int64_t offset) const { return IsOk() && offset >= 0; }
    // Exactly length bytes from offset into out; false when the file does
    // not hold them now.
    bool ReadAt(int64_t offset, unsigned char* out, size_t length) const;
    // Up to length bytes from offset; returns how many were read.
    size_t ReadUpTo(int64_t offset, unsigned char* out, size_t length) const;

private:
    int m_fd = -1;
};
