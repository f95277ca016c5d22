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
                // A small table of recent colours before the map: a chart
                // row changes colour often, among few colours.
                uint64_t& slot = m_recent[(key * 2654435761u) >> 22];
                if ((slot >> 8) == (key | uint64_t{1} << 24)) {
                    m_last_index = static_cast<uint8_t>(slot & 0xFF);
                } else {
                    auto it = m_indices.find(key);
                    if (it == m_indices.end()) {
                        if (m_colours.size() >= 256) return false;
                        it = m_indices.emplace(key, static_cast<uint8_t>(m_colours.size())).first;
                        m_colours.push_back({bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]});
                    }
                    m_last_index = it->second;
                    slot = (key | uint64_t{1} << 24) << 8 | m_last_index;
                }
                m_last_key = key;
                m_have_last = true;
            }
            out[i] = m_last_index;
        }
        return true;
    }
    // The same for pixels whose colours all have their index already, from
    // any number of threads at once (while Map runs on none); false, with
    // out unfinished, when a colour is new.
    bool MapKnown(const uint8_t* bgr, size_t pixels, uint8_t* out) const {
        uint32_t last_key = 0;
        uint8_t last_index = 0;
        bool have_last = false;
        for (size_t i = 0; i < pixels; i++) {
            const uint32_t key = bgr[3 * i + 2] << 16 | bgr[3 * i + 1] << 8 | bgr[3 * i];
            if (key != last_key || !have_last) {
                const auto it = m_indices.find(key);
                if (it == m_indices.end()) return false;
                last_key = key;
                last_index = it->second;
                have_last = true;
            }
            out[i] = last_index;
        }
        return true;
    }
    // R,G,B of each index.
    const std::vector<std::array<uint8_t, 3>>& colours() const { return m_colours; }

private:
    std::unordered_map<uint32_t, uint8_t> m_indices;
    std::array<uint64_t, 1024> m_recent{};  // (1 << 24 | key) << 8 | index; 0: empty
    std::vector<std::array<uint8_t, 3>> m_colours;
    uint32_t m_last_key = 0;
    uint8_t m_last_index = 0;
    bool m_have_last = false;
};

}  // namespace orvik_export
