// Byte reader over a chart file with one byte of push-back. The header is
// read one byte at a time, so the bytes come through a block buffer of our
// own rather than one system read per byte; the file is read with plain
// system calls, as a scan of many charts opens each one for its header only.
#pragma once

#include <cstdint>
#include <optional>

#include <wx/string.h>

#include "raster/raster_file.h"

class HeaderStream {
public:
    explicit HeaderStream(const wxString& path);
    ~HeaderStream();
    HeaderStream(const HeaderStream&) = delete;
    HeaderStream& operator=(const HeaderStream&) = delete;

    bool IsOk() const;

    // Next byte, or 0xFF when no byte could be read. The push-back slot is
    // served first.
    unsigned char ReadHeaderByte() {
        if (m_pushed) {
            m_pushed = false;
            return m_pushed_byte;
        }
        if (m_buffer_pos >= m_buffer_len && !Refill()) {
            m_eof = true;
            return 0xFF;
        }
        return m_buffer[m_buffer_pos++];
    }
    // Plain header text straight from the buffer (see ReadHeaderLine).
    size_t TakeTextRun(char* out, size_t max);
    // Puts b into the one-byte push-back slot; a second call before the next
    // read replaces it.
    void UnreadHeaderByte(unsigned char b) {
        m_pushed_byte = b;
        m_pushed = true;
    }

    // True once a read has found no byte, as a file stream reports it: taking
    // the last byte of the file is not yet the end. A seek clears it.
    bool Eof() const { return m_eof; }

    // Positions the file (and drops the push-back slot and the buffer).
    // False when the position is not inside the file or cannot be reached.
    bool SeekFromStart(int64_t offset);
    // Reads up to size bytes at the current position; returns the count.
    size_t Read(void* out, size_t size);
    int64_t FileLength() const { return m_length; }
    // The byte in the push-back slot, if one is there.
    std::optional<unsigned char> PushedBack() const {
        return m_pushed ? std::optional<unsigned char>(m_pushed_byte) : std::nullopt;
    }

private:
    bool Refill();

    // Read by position, as the raster is: the file has no position of its
    // own to keep in step.
    std::optional<RasterFile> m_file;
    int64_t m_length = 0;
    int64_t m_position = 0;  // file offset of the next byte of the buffer
    unsigned char m_buffer[16384];
    size_t m_buffer_pos = 0;
    size_t m_buffer_len = 0;
    bool m_pushed = false;
    unsigned char m_pushed_byte = 0;
    bool m_eof = false;
};
