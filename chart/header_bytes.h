// Byte reader over header bytes in memory, with the push-back and end
// rules of HeaderStream, so that the reader and parser run without a file.
#pragma once

#include <cstddef>
#include <string_view>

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
