// Byte reader over header bytes in memory, with the push-back and end
// rules of HeaderStream, so that the reader and parser run without a file.
#pragma once

#include <cstddef>
#include <string_view>

#include "chart/header_reader.h"

class HeaderBytes {
public:
    explicit HeaderBytes(std::string_view bytes) : m_bytes(bytes) {}

    // Next byte, or 0xFF when none is left; the push-back slot first.
    unsigned char ReadHeaderByte() {
        if (m_pushed) {
            m_pushed = false;
            return m_pushed_byte;
        }
        if (m_pos >= m_bytes.size()) {
            m_eof = true;
            return 0xFF;
        }
        return static_cast<unsigned char>(m_bytes[m_pos++]);
    }
    // Plain header text at once (see ReadHeaderLine).
    size_t TakeTextRun(char* out, size_t max) {
        if (m_pushed || m_pos >= m_bytes.size()) return 0;
        const unsigned char* at = reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_pos;
        const size_t run = header_reading::CopyTextRun(at, m_bytes.size() - m_pos, out, max);
        m_pos += run;
        return run;
    }
    void UnreadHeaderByte(unsigned char b) {
        m_pushed_byte = b;
        m_pushed = true;
    }
    // True once a read has found no byte.
    bool Eof() const { return m_eof; }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_pushed = false;
    unsigned char m_pushed_byte = 0;
    bool m_eof = false;
};
