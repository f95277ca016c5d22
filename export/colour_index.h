// Colours to palette indices in the order they first appear. A chart has at
// most 128 palette entries (and black outside), so 256 always suffice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orvik_export {

class ColourIndex {
public:
    // B,G,R pixels to indices; false when a 257th colour appears.
    bool Map(const uint8_t* bgr, size_t pixels, uint8_t* out) {
        for (size_t i = 0; i < pixels; i++) {
            const uint32_t key = bgr[3 * i + 2] << 16 | bgr[3 * i + 1] << 8 | bgr[3 * i];
            if (key != m_last_key || !m_have_last) {
                auto it = m_indices.find(key);
                if (it == m_indices.end()) {
                    if (m_colours.size() >= 256) return false;
                    it = m_indices.emplace(key, static_cast<uint8_t>(m_colours.size())).first;
                    m_colours.push_back({bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]});
                }
                m_last_key = key;
                m_last_index = it->second;
                m_have_last = true;
            }
            out[i] = m_last_index;
        }
        return true;
    }
    // R,G,B of each index.
    const std::vector<std::array<uint8_t, 3>>& colours() const { return m_colours; }

private:
    std::unordered_map<uint32_t, uint8_t> m_indices;
    std::vector<std::array<uint8_t, 3>> m_colours;
    uint32_t m_last_key = 0;
    uint8_t m_last_index = 0;
    bool m_have_last = false;
};

}  // namespace orvik_export
