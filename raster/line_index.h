// Where each scan line's stored bytes lie in the chart file: one offset a
// line and the end of the last line, read from the trailing index or the
// type-3 region; a type-3 region also gives each line's head bytes, which
// replace the first bytes of the stored line.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class LineIndex {
public:
    LineIndex() = default;
    // offsets: one a line, then the end of the last line. heads: head_size
    // bytes for each line, or none.
    LineIndex(std::vector<int> offsets, std::vector<unsigned char> heads, int head_size)
        : m_line_index(std::move(offsets)), m_line_heads(std::move(heads)), m_line_head_size(head_size) {}

    bool IsEmpty() const { return m_line_index.empty(); }
    // Lines indexed (one less than the offsets).
    int Lines() const { return m_line_index.empty() ? 0 : static_cast<int>(m_line_index.size()) - 1; }
    // Line y's first byte; Offset(Lines()) is where the last line ends.
    int Offset(int y) const { return m_line_index[static_cast<size_t>(y)]; }
    int HeadSize() const { return m_line_head_size; }
    const std::vector<int>& Offsets() const { return m_line_index; }
    const std::vector<unsigned char>& Heads() const { return m_line_heads; }
    // The head bytes of line y, or null when the lines have none.
    const unsigned char* Head(int y) const {
        if (m_line_heads.empty() || m_line_head_size <= 0) return nullptr;
        return m_line_heads.data() + static_cast<size_t>(y) * static_cast<size_t>(m_line_head_size);
    }

private:
    std::vector<int> m_line_index;
    std::vector<unsigned char> m_line_heads;
    int m_line_head_size = 0;
};
